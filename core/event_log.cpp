#include "core/event_log.h"

#include "core/log_tail.h"

namespace tarn {

std::string SecondsText(uint32_t ms) {
  const uint32_t tenths = (ms + 50) / 100;
  return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " с";
}

void EventLogFile::Add(const std::string& text) {
  if (path_.empty()) return;
  std::string line = "[" + clock_() + "] ";
  // One event, one line: a multi-line box text is joined.
  for (char c : text) line += c == '\r' ? ' ' : c == '\n' ? ' ' : c;
  line += "\r\n";
  if (AppendToFile(path_, line)) KeepFileEnd(path_, kCapBytes, kKeptBytes);
}

}  // namespace tarn
