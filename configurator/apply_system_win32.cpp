/*
 * Answers the apply's questions about the machine through Win32, turning UTF-8 paths into wide
 * text for the call and the result back.
 */
#include "configurator/apply_system_win32.h"

#include <windows.h>

#include "core/server_facts_win32.h"
#include "core/wide_win32.h"

namespace tarn {

ServerFacts WindowsApplySystem::FactsOf(const std::string& appDir) const {
  return ReadServerFacts(appDir);
}

std::string WindowsApplySystem::ShortPathOf(const std::string& path) const {
  const std::wstring longPath = Wide(path);
  std::wstring shortPath(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetShortPathNameW(longPath.c_str(), shortPath.data(),
                                           static_cast<DWORD>(shortPath.size()));
    if (length == 0) return {};
    // On success the length leaves out the terminator, so it stays below the buffer's size.
    if (length < shortPath.size()) {
      shortPath.resize(length);
      return Utf8(shortPath);
    }
    shortPath.resize(length);  // the size needed, its terminator included
  }
}

}  // namespace tarn
