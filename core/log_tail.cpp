#include "core/log_tail.h"

#include "core/ansi.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

// A blank in a log: NUL counts as one, as logs cut by a power loss end in NUL padding.
bool IsBlankInLog(char c) { return c == '\0' || IsBlank(c) || IsLineBreak(c); }

// Where UTF-16 LE text starts in bytes: after a byte-order mark, else at the parity whose pairs
// are mostly a byte and a NUL (Latin text, as servers log it); -1 for any other text. Pairs of
// two NULs (padding) count for neither.
int Utf16Start(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return 2;
  size_t latin[2] = {0, 0};
  size_t pairs[2] = {0, 0};
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') continue;
    ++pairs[i % 2];
    if (bytes[i] != '\0' && bytes[i + 1] == '\0') ++latin[i % 2];
  }
  for (int start = 0; start < 2; ++start) {
    if (latin[start] >= 2 && latin[start] * 4 >= pairs[start] * 3) return start;
  }
  return -1;
}

}  // namespace

std::string LastLine(std::string_view text) {
  const int utf16Start = Utf16Start(text);
  std::string decoded;
  if (utf16Start >= 0) {
    const size_t start = static_cast<size_t>(utf16Start);
    std::u16string units((text.size() - start) / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
      units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[start + 2 * i]) |
                                       static_cast<unsigned char>(text[start + 2 * i + 1]) << 8);
    }
    decoded = Utf8FromUtf16(units);
    text = decoded;
  }
  size_t end = text.size();
  while (end > 0 && IsBlankInLog(text[end - 1])) --end;
  // A record ends at LF, CR LF or a bare CR (progress output rewrites its line with those).
  size_t begin = end;
  while (begin > 0 && !IsLineBreak(text[begin - 1])) --begin;
  while (begin < end && IsBlankInLog(text[begin])) ++begin;
  std::string line;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] != '\0') line += text[i];
  }
  // Servers of today write UTF-8; older ones, and messages of the system, the ANSI code
  // page, whose text with letters beyond ASCII is hardly ever valid UTF-8 as well.
  if (utf16Start >= 0 || IsValidUtf8(line)) return line;
  return Utf8FromAnsi(line);
}

std::string LastLogLine(const std::string& path, uint64_t since) {
  std::string tail;
  if (!ReadFileTail(path, kLogTailBytes, tail, since)) return {};
  return LastLine(tail);
}

std::optional<std::string> ErrorLogPath(ServerId id, const std::string& appDir) {
  switch (id) {
    case ServerId::Apache: {
      const std::string path = appDir + "apache\\logs\\error.log";
      if (FileExists(path)) return path;
      return std::nullopt;
    }
    case ServerId::MySql:
      return NewestFileEndingIn(appDir + "mysql\\data\\", ".err");
    case ServerId::FtpServ:
      break;
  }
  return NewestFileEndingIn(appDir + "ftpserv\\", ".log");
}

}  // namespace tarn
