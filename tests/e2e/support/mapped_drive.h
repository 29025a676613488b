// A drive letter for a folder, as a user who reaches a bundle through subst or a mapped
// network drive has one.
#pragma once
#include <windows.h>

#include <string>

#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "support/test_env.h"

namespace tarn::test {

// The Unix name Wine gives a Windows path, in UTF-8 as the Unix side spells it; empty outside
// Wine.
inline std::string UnixName(const std::string& path) {
  using UnixNameFn = char*(CDECL*)(const WCHAR*);
  const auto unixName = reinterpret_cast<UnixNameFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* name = unixName ? unixName(Wide(path).c_str()) : nullptr;
  if (!name) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

// A drive letter for a folder, as subst or a mapped network drive gives one. Wine takes its
// drives from the links in the prefix's dosdevices folder, so there the link is made (and
// removed) by the system's own ln and rm; on Windows DefineDosDevice does it.
class MappedDrive {
 public:
  // Ready once probe, a file inside the folder, is seen through the drive.
  MappedDrive(const std::string& folder, const std::string& probe) : probe_(probe) {
    const DWORD used = GetLogicalDrives();
    for (char letter = 'S'; letter <= 'Y' && !letter_; ++letter)
      if (!(used & (1u << (letter - 'A')))) letter_ = letter;
    if (!letter_) return;
    const std::string cDrive = UnixName("C:\\");  // .../dosdevices/c:/
    if (cDrive.empty()) {
      defined_ = DefineDosDeviceW(0, Wide(Drive()).c_str(), Wide(folder).c_str()) != 0;
    } else {
      const std::string target = UnixName(folder);
      const size_t at = cDrive.rfind("/c:");
      if (target.empty() || at == std::string::npos) return;
      link_ = cDrive.substr(0, at + 1) + static_cast<char>(letter_ - 'A' + 'a') + ":";
      RunUnix("Z:\\bin\\ln", "ln -s \"" + target + "\" \"" + link_ + "\"");
    }
    ready_ = WaitUntil([&] { return Seen(); }, 10000);
  }

  ~MappedDrive() {
    if (defined_) DefineDosDeviceW(DDD_REMOVE_DEFINITION, Wide(Drive()).c_str(), nullptr);
    if (link_.empty()) return;
    RunUnix("Z:\\bin\\rm", "rm -f \"" + link_ + "\"");
    WaitUntil([&] { return !Seen(); }, 10000);
  }

  MappedDrive(const MappedDrive&) = delete;
  MappedDrive& operator=(const MappedDrive&) = delete;

  bool Ready() const { return ready_; }
  std::string Drive() const { return std::string(1, letter_) + ":"; }
  std::string Root() const { return Drive() + "\\"; }

 private:
  // Wine runs a Unix program that CreateProcess is given; its process handle cannot be waited
  // for, so the callers wait for the drive to come or go instead.
  static void RunUnix(const std::string& program, const std::string& commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring line = Wide(commandLine);
    if (CreateProcessW(Wide(program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &si, &pi)) {
      UniqueHandle thread(pi.hThread);
      UniqueHandle process(pi.hProcess);
    }
  }

  bool Seen() const {
    return GetFileAttributesW(Wide(Root() + probe_).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string probe_;
  char letter_ = 0;
  bool defined_ = false;  // by DefineDosDevice
  std::string link_;      // in Wine's dosdevices folder
  bool ready_ = false;
};

// The folder (ending in a backslash) as Wine's drive Z:, the Unix root, names it; empty outside
// Wine.
inline std::string ThroughUnixRoot(const std::string& folder) {
  const std::string name = UnixName(folder);
  if (name.empty()) return std::string();
  std::string path = "Z:" + name;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.back() != '\\') path += '\\';
  return path;
}

}  // namespace tarn::test
