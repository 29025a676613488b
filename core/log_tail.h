// The servers' error logs: where each one is, and its last line, read from the end of the file
// so that a log of any size costs the same.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/fileio.h"
#include "core/servers.h"

namespace tarn {

// How much of a log's end is read for its last line.
constexpr uint64_t kLogTailBytes = 64 * 1024;

// The last record of a text that holds anything but blanks, without its line break (LF, CR LF
// or a bare CR) and the blanks around it, as UTF-8: a line that is valid UTF-8 is taken as it
// is, any other is decoded from the system's ANSI code page. NUL counts as a blank and is
// dropped from the line. A text that starts with the UTF-16 LE byte-order mark, or whose pairs
// of bytes are mostly a byte and a NUL, is read as UTF-16 LE; so is one whose file's mark lay
// before it, its units beginning at byte utf16From (0 or 1). Empty when there is none.
std::string LastLine(std::string_view text, std::optional<size_t> utf16From = std::nullopt);

// Where a text's UTF-16 LE units begin (after its byte-order mark, else 0 or 1), judged as
// LastLine judges it; nothing for 8-bit text.
std::optional<size_t> Utf16Start(std::string_view bytes);

// Every record of a text that holds anything but blanks, oldest first, each read as LastLine
// reads the last one; the text is UTF-16 LE from byte utf16From when that is given (a
// byte-order mark there is dropped), 8-bit otherwise.
std::vector<std::string> LogRecords(std::string_view text, std::optional<size_t> utf16From);

// A file's last bytes and its first ones, read through one handle.
struct FileEnds {
  std::string head;         // up to headBytes from the file's start
  std::string tail;         // as ReadFileTail reads it
  uint64_t tailOffset = 0;  // where tail begins in the file
};
FileResult ReadFileEnds(const std::string& path, uint64_t headBytes, uint64_t maxBytes,
                        uint64_t notBefore, FileEnds& ends);

// The last maxBytes bytes of a file (all of a smaller one), read without touching the rest,
// and none before the offset notBefore. A file now smaller than notBefore has been cut or made
// anew since that offset was taken: it is read as if notBefore were 0.
FileResult ReadFileTail(const std::string& path, uint64_t maxBytes, std::string& bytes,
                        uint64_t notBefore = 0);

// A file's size in bytes; nothing when it is missing or cannot be opened.
std::optional<uint64_t> FileSizeOf(const std::string& path);

// The last line of a log file written at or after byte since (its size at a launch), read
// from its last kLogTailBytes; a UTF-16 LE byte-order mark at the file's start counts for them
// too. Empty when it is missing, unreadable or holds no such line.
std::string LastLogLine(const std::string& path, uint64_t since = 0);

// When a file was last written, as a number that only compares with another of this function;
// nothing when it is missing or a folder.
std::optional<uint64_t> FileWriteTime(const std::string& path);

// Where the text kept of a file's last bytes begins: after its first line break, so that a
// line is kept whole or not at all; in bytes without one, at the first that starts a UTF-8
// character. tail.size() when nothing is kept.
size_t KeptFrom(std::string_view tail);

// A file longer than maxBytes loses its oldest bytes: what stays is at most keepBytes of its
// end, from KeptFrom on (keepBytes below maxBytes, so that a writer that goes on does not cost
// a copy at every call). False when it was longer and could not be cut. A writer that appends
// goes on at the new end; what it writes during the cut may be lost.
bool KeepFileEnd(const std::string& path, uint64_t maxBytes, uint64_t keepBytes);

// The most recently written file of a folder whose name ends in suffix (letter case of A to Z
// ignored); nothing when there is none.
std::optional<std::string> NewestFileEndingIn(const std::string& folder, const std::string& suffix);

// A server's error log as it stands now: apache\logs\error.log, the newest *.err in
// mysql\data\, the newest *.log in ftpserv\; nothing while no such file exists.
std::optional<std::string> ErrorLogPath(ServerId id, const std::string& appDir);

}  // namespace tarn
