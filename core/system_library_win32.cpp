#include "core/system_library_win32.h"

#include <string>

namespace tarn {

SystemLibrary::SystemLibrary(const char* name)
    : module_(LoadLibraryExW(Wide(name).c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
  // Systems without the search flags (Vista and 7 before their 2011 loader update) refuse the
  // call; there the DLL is named by its full path in the system folder, and its own
  // dependencies are looked for beside it.
  if (module_ || GetLastError() != ERROR_INVALID_PARAMETER) return;
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return;
  const std::wstring path = std::wstring(folder, length) + L"\\" + Wide(name);
  module_.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
}

}  // namespace tarn
