#include "panel/single_instance.h"

#include <cstdint>
#include <cstring>

#include "core/servers.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "panel/frmMain.h"

namespace panel {

namespace {

// The announced main window lives in a small shared block beside the mutex.
std::string AnnouncementName(const std::string& instanceName) { return instanceName + ".Window"; }

class MappedView : public tarn::UniqueResource<void*, &UnmapViewOfFile> {
 public:
  MappedView(HANDLE mapping, DWORD access)
      : UniqueResource(mapping ? MapViewOfFile(mapping, access, 0, 0, sizeof(uint64_t))
                               : nullptr) {}
};

}  // namespace

std::string InstanceName(const std::string& appDir) {
  // 64-bit FNV-1a over the folder as the panel compares paths: A..Z lowered, all else as it is.
  uint64_t hash = 14695981039346656037ull;
  for (char c : appDir) {
    const unsigned char byte =
        (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a')
                               : static_cast<unsigned char>(c);
    hash = (hash ^ byte) * 1099511628211ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string name = "Local\\Tarnwick.Panel.";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

std::string BundleFolder(tarn::Platform& platform, const std::string& fileInside) {
  if (const auto final = platform.FinalPathName(fileInside)) {
    const std::string folder = tarn::ExtractFileDir(tarn::DosPathOfFinalName(*final));
    if (!folder.empty()) return folder;
  }
  return tarn::ExtractFileDir(fileInside);
}

SingleInstance::SingleInstance(const std::string& appDir) : name_(InstanceName(appDir)) {
  SetLastError(ERROR_SUCCESS);
  mutex_.Reset(CreateMutexW(nullptr, FALSE, tarn::Wide(name_).c_str()));
  const DWORD error = GetLastError();
  // A mutex we may not open is taken as well; any other failure lets this panel run, as it
  // would have without the check.
  if ((mutex_ && error == ERROR_ALREADY_EXISTS) || (!mutex_ && error == ERROR_ACCESS_DENIED))
    first_ = false;
}

void SingleInstance::Announce(HWND mainWindow) {
  if (!first_) return;
  announcement_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                         sizeof(uint64_t),
                                         tarn::Wide(AnnouncementName(name_)).c_str()));
  MappedView view(announcement_.Get(), FILE_MAP_WRITE);
  if (!view.Get()) return;
  const uint64_t value = reinterpret_cast<uintptr_t>(mainWindow);
  std::memcpy(view.Get(), &value, sizeof value);
}

bool SingleInstance::ActivateFirst() const {
  tarn::UniqueHandle mapping(
      OpenFileMappingW(FILE_MAP_READ, FALSE, tarn::Wide(AnnouncementName(name_)).c_str()));
  MappedView view(mapping.Get(), FILE_MAP_READ);
  if (!view.Get()) return false;
  uint64_t value = 0;
  std::memcpy(&value, view.Get(), sizeof value);
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  wchar_t className[64] = {};
  if (!IsWindow(window) || !GetClassNameW(window, className, ARRAYSIZE(className)) ||
      tarn::Wide(TfMain::kClassName) != className)
    return false;
  // This start is the user's latest action, so it may hand the foreground on.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  AllowSetForegroundWindow(processId);
  return PostMessageW(window, WM_COMMAND, kCmdMainWindow, 0) != FALSE;
}

}  // namespace panel
