#include "core/log_tail.h"

#include "core/text.h"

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
    if (!line.empty()) return std::string(line);
    end = begin;
  }
  return {};
}

std::string LastLogLine(const std::string& path) {
  std::string tail;
  if (!ReadFileTail(path, kLogTailBytes, tail)) return {};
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
