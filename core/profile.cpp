#include "core/profile.h"

#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/fileio.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr size_t kMaxValueLength = 2047;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimBlanks(const std::string& s, size_t from = 0, size_t to = std::string::npos) {
  if (to > s.size()) to = s.size();
  while (from < to && IsBlank(s[from])) ++from;
  while (to > from && IsBlank(s[to - 1])) --to;
  return s.substr(from, to - from);
}

// One line of the file, its break kept apart so that writes reproduce the file's own.
struct Line {
  std::string text;
  std::string eol;  // "\r\n", "\n", "\r" or empty for the last line
};

std::vector<Line> SplitLines(const std::string& bytes) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back({bytes.substr(start), ""});
      break;
    }
    const size_t eolLength = bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back({bytes.substr(start, end - start), bytes.substr(end, eolLength)});
    start = end + eolLength;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const auto& line : lines) out += line.text + line.eol;
  return out;
}

enum class Kind { Blank, Comment, Section, Entry, Other };

struct Parsed {
  Kind kind = Kind::Other;
  std::string name;    // section name or key, blanks around it removed
  size_t valueAt = 0;  // Entry: offset of the value's first non-blank character
};

Parsed Parse(const std::string& text) {
  Parsed p;
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) {
    p.kind = Kind::Blank;
  } else if (text[first] == ';') {
    p.kind = Kind::Comment;
  } else if (text[first] == '[') {
    const size_t close = text.find(']', first + 1);
    if (close != std::string::npos) {
      p.kind = Kind::Section;
      p.name = TrimBlanks(text, first + 1, close);
    }
  } else {
    const size_t eq = text.find('=', first);
    if (eq != std::string::npos) {
      p.kind = Kind::Entry;
      p.name = TrimBlanks(text, first, eq);
      p.valueAt = eq + 1;
      while (p.valueAt < text.size() && IsBlank(text[p.valueAt])) ++p.valueAt;
    }
  }
  return p;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && LowerAscii(a) == LowerAscii(b);
}

// Where a key is, or where it would go: the first section of the name and its first entry of the
// key. section == npos: no such section; key == npos: no such key in it, and lastEntry is the
// line after which a new key belongs (the header, or the last entry of the section, so that
// trailing comments and blank lines stay below it, next to the section they introduce).
struct Location {
  size_t section = std::string::npos;
  size_t key = std::string::npos;
  size_t lastEntry = std::string::npos;
  size_t valueAt = 0;
};

Location Find(const std::vector<Line>& lines, const std::string& section, const std::string& key) {
  Location at;
  for (size_t i = 0; i < lines.size(); ++i) {
    const Parsed p = Parse(lines[i].text);
    if (p.kind == Kind::Section) {
      if (at.section != std::string::npos) break;  // the section ended without the key
      if (SameName(p.name, section)) at.section = at.lastEntry = i;
      continue;
    }
    if (at.section == std::string::npos) continue;
    if (p.kind == Kind::Entry || p.kind == Kind::Other) at.lastEntry = i;
    if (p.kind == Kind::Entry && SameName(p.name, key)) {
      at.key = i;
      at.valueAt = p.valueAt;
      break;
    }
  }
  return at;
}

std::string FileLineBreak(const std::vector<Line>& lines) {
  for (const auto& line : lines)
    if (!line.eol.empty()) return line.eol;
  return "\r\n";
}

// Decimal, or hexadecimal after "$", "x" or "X" (taken as a 32-bit pattern), with a sign.
bool ParseInteger(const std::string& text, int32_t& result) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    ++i;
    if (i >= text.size()) return false;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      int digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        return false;
      value = value * 16 + static_cast<uint64_t>(digit);
      if (value > 0xFFFFFFFFull) return false;
    }
    uint32_t pattern = static_cast<uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    result = static_cast<int32_t>(pattern);
    return true;
  }
  int64_t value = 0;
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > limit) return false;
  }
  result = static_cast<int32_t>(negative ? -value : value);
  return true;
}

}  // namespace

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  std::string bytes;
  if (!ReadWholeFile(path_, bytes)) return defaultValue;
  const auto lines = SplitLines(bytes);
  const Location at = Find(lines, section, key);
  if (at.key == std::string::npos) return defaultValue;
  std::string value = TrimBlanks(lines[at.key].text, at.valueAt);
  if (value.size() > kMaxValueLength) value.resize(kMaxValueLength);
  return value;
}

int32_t ProfileFile::ReadInteger(const std::string& section, const std::string& key,
                                 int32_t defaultValue) const {
  std::string text = ReadString(section, key, "");
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    text = "$" + text.substr(2);
  int32_t value;
  return ParseInteger(text, value) ? value : defaultValue;
}

bool ProfileFile::ReadBool(const std::string& section, const std::string& key,
                           bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void ProfileFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  const std::string failure = "Unable to write to " + path_;
  std::string bytes;
  // Only a file that is not there starts empty: one that cannot be read must not be overwritten.
  if (FileExists(path_) || DirectoryExists(path_)) {
    if (!ReadWholeFile(path_, bytes)) throw AppError(failure);
  }
  auto lines = SplitLines(bytes);
  const std::string eol = FileLineBreak(lines);
  const Location at = Find(lines, section, key);

  if (at.key != std::string::npos) {
    Line& line = lines[at.key];
    line.text = line.text.substr(0, at.valueAt) + value;
  } else if (at.section != std::string::npos) {
    Line& before = lines[at.lastEntry];
    if (before.eol.empty()) before.eol = eol;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at.lastEntry) + 1,
                 Line{key + "=" + value, eol});
  } else {
    if (!lines.empty()) {
      if (lines.back().eol.empty()) lines.back().eol = eol;
      if (Parse(lines.back().text).kind != Kind::Blank) lines.push_back({"", eol});
    }
    lines.push_back({"[" + section + "]", eol});
    lines.push_back({key + "=" + value, eol});
  }

  if (!ReplaceFileContents(path_, JoinLines(lines))) throw AppError(failure);
}

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

}  // namespace tarn
