#include "core/long_path_win32.h"

#include <windows.h>

#include <vector>

#include "core/wide_win32.h"

namespace tarn {

namespace {

using PathFunction = DWORD(WINAPI*)(LPCWSTR, LPWSTR, DWORD);

// The function's answer for the path, with room for any length; empty when it fails.
std::wstring AskWithRoom(PathFunction ask, const std::wstring& path) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  DWORD length = ask(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  if (length >= buffer.size()) {
    buffer.resize(length + 1);
    length = ask(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  }
  if (length == 0 || length >= buffer.size()) return {};
  return std::wstring(buffer.data(), length);
}

}  // namespace

std::wstring LaunchableFolder(const std::wstring& folder) {
  if (folder.size() < MAX_PATH) return folder;
  const std::wstring shortForm = AskWithRoom(GetShortPathNameW, folder);
  return !shortForm.empty() && shortForm.size() < MAX_PATH ? shortForm : folder;
}

std::wstring LaunchableFile(const std::wstring& path) {
  if (path.size() < MAX_PATH) return path;
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return path;
  const std::wstring folder = LaunchableFolder(path.substr(0, slash));
  const std::wstring launchable = folder + path.substr(slash);
  return launchable.size() < MAX_PATH ? launchable : path;
}

std::string LongFormOf(const std::string& path) {
  if (path.find('~') == std::string::npos) return path;
  const std::wstring longForm = AskWithRoom(GetLongPathNameW, Wide(path));
  return longForm.empty() ? path : Utf8(longForm);
}

}  // namespace tarn
