// The servers' own profile files (php.ini, my.ini) with a key written, in memory. The value comes
// in the encoding its server reads and is written as its very bytes; the rest of the file is
// never decoded, and only the written or added bytes change. Lines are read as the profile
// files' (ParseProfileLine), behind a byte-order mark, which stays.
#pragma once
#include <string>
#include <string_view>

namespace tarn {

// Where a write inserted whole lines: count of them right after the line numbered after (from 1,
// behind a mark; 0 is the top). Every other line keeps its place, its text changed or not.
struct InsertedLines {
  size_t after = 0;
  size_t count = 0;
};

// php.ini with key written as value in every entry of every section PHP reads as ordinary (all
// but its per-folder and per-host sections, whose names begin with PATH or HOST in any case),
// entries before the first section included; added below the last entry of the first section
// of the name, or in a new section at the end, when there is none. The lines added, if any, are
// told through inserted.
std::string WritePhpIniKey(std::string_view bytes, const std::string& section,
                           const std::string& key, const std::string& value,
                           InsertedLines* inserted = nullptr);
// my.ini with key written as value in every entry of every section of that name, added as
// WritePhpIniKey adds it.
std::string WriteMyIniKey(std::string_view bytes, const std::string& section,
                          const std::string& key, const std::string& value,
                          InsertedLines* inserted = nullptr);

}  // namespace tarn
