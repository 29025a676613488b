#include "panel/start_with_windows.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "core/fileio.h"
#include "core/platform_win32.h"
#include "core/run_value.h"
#include "core/system_library_win32.h"
#include "core/wide_win32.h"
#include "panel/single_instance.h"

namespace panel {

// The registry's functions come from advapi32 by name: the programs do not import it.
bool StartWithWindows(const std::string& instanceFolder, RunValue use) {
  using OpenFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, REGSAM, PHKEY);
  using CreateFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                 LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD);
  using CloseFn = LONG(WINAPI*)(HKEY);
  using QueryFn = LONG(WINAPI*)(HKEY, LPCWSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
  using SetFn = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, DWORD, const BYTE*, DWORD);
  using DeleteFn = LONG(WINAPI*)(HKEY, LPCWSTR);
  const tarn::SystemLibrary advapi("advapi32.dll");
  const auto open = advapi.Bind<OpenFn>("RegOpenKeyExW");
  const auto create = advapi.Bind<CreateFn>("RegCreateKeyExW");
  const auto close = advapi.Bind<CloseFn>("RegCloseKey");
  const auto query = advapi.Bind<QueryFn>("RegQueryValueExW");
  const auto set = advapi.Bind<SetFn>("RegSetValueExW");
  const auto remove = advapi.Bind<DeleteFn>("RegDeleteValueW");
  if (!open || !create || !close || !query || !set || !remove) return false;
  const wchar_t* const run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  HKEY key = nullptr;
  // A new user profile may have no Run key yet: a write makes it; with none, nothing is in it.
  const LONG opened =
      use == RunValue::Write
          ? create(HKEY_CURRENT_USER, run, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
          : open(HKEY_CURRENT_USER, run, 0,
                 use == RunValue::NamesThisExe ? KEY_QUERY_VALUE : KEY_SET_VALUE, &key);
  if (opened != ERROR_SUCCESS) return use == RunValue::Remove && opened == ERROR_FILE_NOT_FOUND;
  struct Closer {
    HKEY key;
    CloseFn close;
    ~Closer() { close(key); }
  } const closer{key, close};

  const std::wstring name = tarn::Wide(WithFolderHash("Tarnwick ", instanceFolder));
  if (use == RunValue::Remove) {
    const LONG result = remove(key, name.c_str());
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
  }
  // The spelling that started the panel may be gone at the next logon (a substituted drive, a
  // drive mapped in this session): the value names the executable by its final path.
  tarn::Win32Platform platform;
  if (use == RunValue::Write) {
    const std::wstring command =
        tarn::Wide(tarn::RunValueCommand(platform, tarn::ExecutablePath()));
    return set(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
               static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  DWORD type = 0;
  DWORD size = 0;
  if (query(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  // Room for an end the data may lack.
  std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
  if (query(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return false;
  data.resize(size / sizeof(wchar_t));
  data.resize(std::min(data.size(), data.find(L'\0')));
  return tarn::RunValueStartsExecutable(platform, tarn::Utf8(data), tarn::ExecutablePath());
}

}  // namespace panel
