#include "core/log_tail.h"

#include "core/ansi.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

std::string LastLine(std::string_view text) {
  size_t end = text.size();
  while (end > 0) {
    while (end > 0 && (IsBlank(text[end - 1]) || IsLineBreak(text[end - 1]))) --end;
    if (end == 0) break;
    const size_t lineBreak = text.rfind('\n', end - 1);
    const size_t begin = lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
    // The line's end is no blank; a lone CR at its start is dropped with the blanks.
    const std::string_view line = TrimBlanksAndLineBreaks(text.substr(begin, end - begin));
    // Servers of today write UTF-8; older ones, and messages of the system, the ANSI code
    // page, whose text with letters beyond ASCII is hardly ever valid UTF-8 as well.
    if (!line.empty()) return IsValidUtf8(line) ? std::string(line) : Utf8FromAnsi(line);
    end = begin;
  }
  return {};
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
