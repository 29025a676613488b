#include "core/profile.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ansi.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/lines.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

constexpr size_t kMaxValueLength = 2047;
constexpr size_t kNone = std::string::npos;

// How a file's bytes hold its text.
enum class Form {
  Ansi,          // the system's ANSI code page
  Utf8,          // UTF-8 behind a byte-order mark
  Utf8Unmarked,  // UTF-8 without a mark, as Notepad saves since Windows 10 1903
};

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Text of the ANSI code page is hardly ever valid UTF-8 once it holds a letter beyond ASCII, so
// valid UTF-8 without a mark is taken for what Notepad saved. ASCII alone reads the same either
// way and stays ANSI, as every earlier panel wrote it.
Form FormOf(std::string_view bytes) {
  if (FirstLineStart(bytes) > 0) return Form::Utf8;
  return !IsAscii(bytes) && IsValidUtf8(bytes) ? Form::Utf8Unmarked : Form::Ansi;
}

// A text as the file's bytes hold it; nothing when the file's form has none for it: the ANSI
// code page lacks a character, or text that is not strict UTF-8 would make an unmarked file read
// as ANSI.
std::optional<std::string> Encoded(Form form, std::string_view text) {
  if (form == Form::Ansi && !IsAscii(text)) return AnsiFromUtf8(text);
  if (form == Form::Utf8Unmarked && !IsValidUtf8(text)) return std::nullopt;
  return std::string(text);
}

// The text of one line, as UTF-8 where the file holds text. Lines of ASCII alone read the same
// in every ANSI code page and are used as they are; only the others are decoded (a line at a
// time, so that a multi-byte code page whose second bytes include "[" or "]" parses right).
class LineText {
 public:
  LineText(Form form, std::string_view bytes) : bytes_(bytes) {
    decoded_ = form == Form::Ansi && !IsAscii(bytes);
    if (decoded_) text_ = Utf8FromAnsi(bytes);
  }
  std::string_view Text() const { return decoded_ ? std::string_view(text_) : bytes_; }
  // Whether Text() is other bytes than the line's own.
  bool Decoded() const { return decoded_; }

 private:
  std::string_view bytes_;
  bool decoded_;
  std::string text_;
};

// The first limit characters of a value. What Windows shows counts UTF-16 units: a character
// beyond the Basic Multilingual Plane counts two, and is left out whole when only one is left.
std::string_view FirstCharacters(std::string_view utf8, size_t limit) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte & 0xC0) == 0x80) continue;  // inside a character
    units += byte >= 0xF0 ? 2 : 1;
    if (units > limit) return utf8.substr(0, i);
  }
  return utf8;
}

using Kind = ProfileLine::Kind;

ProfileLine Parse(std::string_view text) { return ParseProfileLine(text); }

// A change to the file's bytes: [from, to) becomes text.
struct Edit {
  size_t from;
  size_t to;
  std::string text;
};

// edits are in file order and do not overlap.
std::string ApplyEdits(std::string_view bytes, const std::vector<Edit>& edits) {
  size_t size = bytes.size();
  for (const Edit& e : edits) size = size - (e.to - e.from) + e.text.size();
  std::string out;
  out.reserve(size);
  size_t copied = 0;
  for (const Edit& e : edits) {
    out.append(bytes, copied, e.from - copied);
    out += e.text;
    copied = e.to;
  }
  out.append(bytes, copied, kNone);
  return out;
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

ProfileLine ParseProfileLine(std::string_view text) {
  ProfileLine p;
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  if (first == text.size()) {
    p.kind = Kind::Blank;
  } else if (text[first] == ';') {
    p.kind = Kind::Comment;
  } else if (text[first] == '[') {
    const size_t close = text.find(']', first + 1);
    if (close != kNone) {
      p.kind = Kind::Section;
      p.name = TrimBlanks(text.substr(first + 1, close - first - 1));
    }
  } else {
    const size_t eq = text.find('=', first);
    if (eq != kNone) {
      p.kind = Kind::Entry;
      p.name = TrimBlanks(text.substr(first, eq - first));
      p.valueAt = p.equalsEnd = eq + 1;
      while (p.valueAt < text.size() && IsBlank(text[p.valueAt])) ++p.valueAt;
    }
  }
  return p;
}

size_t FirstLineStart(std::string_view bytes) {
  return bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom ? kUtf8Bom.size() : 0;
}

ProfileFile::ProfileFile(std::string path) : path_(std::move(path)) {}

std::string ProfileFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
  std::string bytes;
  if (!ReadWholeFile(path_, bytes)) return defaultValue;
  const Form form = FormOf(bytes);
  // The first section of the name counts, and in it the first entry of the key.
  LineReader reader(bytes, FirstLineStart(bytes));
  LineSpan line;
  bool inSection = false;
  while (reader.Next(line)) {
    const LineText lineText(form, reader.Text(line));
    const std::string_view text = lineText.Text();
    const ProfileLine p = Parse(text);
    if (p.kind == Kind::Section) {
      if (inSection) break;
      inSection = SamePath(p.name, section);
    } else if (inSection && p.kind == Kind::Entry && SamePath(p.name, key)) {
      // Stored values are text of at most so many characters.
      return std::string(FirstCharacters(TrimBlanks(text.substr(p.valueAt)), kMaxValueLength));
    }
  }
  return defaultValue;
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

void ProfileFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void ProfileFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

namespace {

// The file's bytes with the key written; nothing when a text the change needs has no form in
// the file's ANSI code page (the caller then turns the file into UTF-8). Only the bytes of the
// changed or added lines differ from the file's.
std::optional<std::string> Rewritten(std::string_view bytes, Form form,
                                     const std::string& section, const std::string& key,
                                     const std::string& value) {
  const size_t start = FirstLineStart(bytes);
  const std::optional<std::string> encodedValue = Encoded(form, value);
  if (!encodedValue) return std::nullopt;

  std::vector<Edit> edits;
  LineReader reader(bytes, start);
  LineSpan line, last;
  bool sectionSeen = false;             // the first section of the name has begun
  bool inFirst = false;                 // ... and has not ended yet
  bool found = false;                   // the key was written in place
  LineSpan insertAfter;                 // in the first section: its header or its last entry
  std::string_view lastBreak = "\r\n";  // of the last line that has one
  while (reader.Next(line)) {
    last = line;
    if (line.HasBreak()) lastBreak = reader.Break(line);
    const LineText lineText(form, reader.Text(line));
    const std::string_view text = lineText.Text();
    const ProfileLine p = Parse(text);
    if (p.kind == Kind::Section) {
      const bool named = SamePath(p.name, section);
      inFirst = named && !sectionSeen;
      if (inFirst) {
        sectionSeen = true;
        insertAfter = line;
      }
      continue;
    }
    if (!inFirst || found) continue;
    // A new key goes below the last entry, so that comments and blank lines at the end of the
    // section stay next to the section they introduce.
    if (p.kind == Kind::Entry || p.kind == Kind::Other) insertAfter = line;
    if (p.kind == Kind::Entry && SamePath(p.name, key)) {
      // A value that brings blanks of its own replaces those the line had before its value:
      // kept, they would grow by the value's at every write of the same value.
      const size_t valueFrom = !value.empty() && IsBlank(value[0]) ? p.equalsEnd : p.valueAt;
      if (!lineText.Decoded()) {
        edits.push_back({line.begin + valueFrom, line.end, *encodedValue});
      } else {
        // The line's own bytes up to the value are not at hand as UTF-8 offsets: the line is
        // written whole, its text up to the value unchanged.
        std::optional<std::string> whole =
            Encoded(form, std::string(text.substr(0, valueFrom)) + value);
        if (!whole) return std::nullopt;
        edits.push_back({line.begin, line.end, std::move(*whole)});
      }
      found = true;
    }
  }

  // A new line takes the break of the line it follows; a last line without one is given the
  // break of the lines before it. Taking any other break could fuse with the next line's, a CR
  // and an LF becoming one CR LF, and lose a line.
  if (found) return ApplyEdits(bytes, edits);
  const std::optional<std::string> entry = Encoded(form, key + "=" + value);
  if (!entry) return std::nullopt;
  if (sectionSeen) {
    std::string text;
    std::string_view eol = reader.Break(insertAfter);
    if (!insertAfter.HasBreak()) text = eol = lastBreak;
    text += *entry;
    text += eol;
    edits.push_back({insertAfter.next, insertAfter.next, std::move(text)});
  } else {
    const std::optional<std::string> header = Encoded(form, "[" + section + "]");
    if (!header) return std::nullopt;
    std::string text;
    std::string_view eol = lastBreak;
    if (bytes.size() > start) {
      if (last.HasBreak())
        eol = reader.Break(last);
      else
        text += eol;
      if (Parse(reader.Text(last)).kind != Kind::Blank) text += eol;
    }
    text += *header;
    text += eol;
    text += *entry;
    text += eol;
    edits.push_back({bytes.size(), bytes.size(), std::move(text)});
  }
  return ApplyEdits(bytes, edits);
}

}  // namespace

void ProfileFile::WriteString(const std::string& section, const std::string& key,
                              const std::string& value) {
  const std::string failure = "Unable to write to " + path_;
  std::string bytes;
  // Only a file that is not there starts empty: one that cannot be read must not be overwritten.
  if (FileExists(path_) || DirectoryExists(path_)) {
    if (!ReadWholeFile(path_, bytes)) throw AppError(failure);
  }

  Form form = FormOf(bytes);
  std::optional<std::string> rewritten = Rewritten(bytes, form, section, key, value);
  // ANSI bytes that came out as valid UTF-8 would be read back as other text.
  if (rewritten && form == Form::Ansi && FormOf(*rewritten) != Form::Ansi) rewritten.reset();
  if (!rewritten) {
    // The file's form cannot hold the change (a path with characters of another script):
    // from now on the file is UTF-8 with a byte-order mark, so that every reader that tells
    // the two apart (Notepad, and this class) reads it as UTF-8. Every other line keeps its
    // text; only its bytes change encoding.
    bytes = std::string(kUtf8Bom) + (form == Form::Ansi ? Utf8FromAnsi(bytes) : bytes);
    form = Form::Utf8;
    rewritten = Rewritten(bytes, form, section, key, value);
  }
  bytes.clear();
  bytes.shrink_to_fit();  // the old bytes are not needed while the new ones are written
  if (!rewritten || !ReplaceFileContents(path_, *rewritten)) throw AppError(failure);
}

}  // namespace tarn
