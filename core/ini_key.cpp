#include "core/ini_key.h"

#include "core/lines.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

namespace {

using Kind = ProfileLine::Kind;

// PHP applies its PATH and HOST sections only to their folder or host; every other section's
// name is ignored, its entries read as the file's own.
bool PhpSpecialSection(std::string_view name) {
  return EqualNoCase(name.substr(0, 4), "PATH") || EqualNoCase(name.substr(0, 4), "HOST");
}

enum class SectionRule { Named, PhpOrdinary };

std::string WriteIniKey(std::string_view bytes, const std::string& section,
                        const std::string& key, const std::string& value, SectionRule rule,
                        InsertedLines* inserted) {
  std::string out;
  out.reserve(bytes.size() + key.size() + value.size() + section.size() + 8);
  size_t copied = 0;
  bool wanted = rule == SectionRule::PhpOrdinary;  // before the first section
  bool sectionSeen = false, inFirst = false, found = false;
  LineSpan insertAfter;                 // in the first section: its header or its last entry
  size_t insertAfterNumber = 0;
  LineSpan last;                        // the file's last line
  size_t lineCount = 0;
  bool anyLine = false;
  std::string_view lastBreak = "\r\n";  // of the last line that has one
  LineReader lines(bytes, FirstLineStart(bytes));
  for (LineSpan line; lines.Next(line);) {
    last = line;
    anyLine = true;
    ++lineCount;
    if (line.HasBreak()) lastBreak = lines.Break(line);
    const std::string_view text = lines.Text(line);
    const ProfileLine p = ParseProfileLine(text);
    if (p.kind == Kind::Section) {
      const bool named = SamePath(p.name, section);
      inFirst = named && !sectionSeen;
      if (inFirst) {
        sectionSeen = true;
        insertAfter = line;
        insertAfterNumber = lineCount;
      }
      wanted = rule == SectionRule::Named ? named : !PhpSpecialSection(p.name);
      continue;
    }
    // A new key goes below the last entry, so that comments and blank lines at the end of the
    // section stay next to the section they introduce.
    if (inFirst && (p.kind == Kind::Entry || p.kind == Kind::Other)) {
      insertAfter = line;
      insertAfterNumber = lineCount;
    }
    if (wanted && p.kind == Kind::Entry && SamePath(p.name, key)) {
      out.append(bytes, copied, line.begin + p.valueAt - copied);
      out += value;
      copied = line.end;
      found = true;
    }
  }
  InsertedLines insertion;
  if (!found) {
    // A new line takes the break of the line it follows; a last line without one is given the
    // break of the lines before it, so that no CR and LF fuse into one break.
    std::string added;
    size_t at = bytes.size();
    if (sectionSeen) {
      const LineSpan& after = insertAfter;
      std::string_view eol = lines.Break(after);
      if (eol.empty()) added = eol = lastBreak;
      added += key + "=" + value;
      added += eol;
      at = after.next;
      insertion = {insertAfterNumber, 1};
    } else {
      std::string_view eol = lastBreak;
      if (anyLine) {
        if (last.HasBreak())
          eol = lines.Break(last);
        else
          added += eol;
        if (ParseProfileLine(lines.Text(last)).kind != Kind::Blank) {
          added += eol;
          ++insertion.count;
        }
      }
      added += "[" + section + "]";
      added += eol;
      added += key + "=" + value;
      added += eol;
      insertion.after = lineCount;
      insertion.count += 2;
    }
    out.append(bytes, copied, at - copied);
    out += added;
    copied = at;
  }
  out.append(bytes, copied, std::string_view::npos);
  if (inserted) *inserted = insertion;
  return out;
}

}  // namespace

std::string WritePhpIniKey(std::string_view bytes, const std::string& section,
                           const std::string& key, const std::string& value,
                           InsertedLines* inserted) {
  return WriteIniKey(bytes, section, key, value, SectionRule::PhpOrdinary, inserted);
}

std::string WriteMyIniKey(std::string_view bytes, const std::string& section,
                          const std::string& key, const std::string& value,
                          InsertedLines* inserted) {
  return WriteIniKey(bytes, section, key, value, SectionRule::Named, inserted);
}

}  // namespace tarn
