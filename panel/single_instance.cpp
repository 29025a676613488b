#include "panel/single_instance.h"

#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/servers.h"
#include "core/system_library_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "ui/message_filter.h"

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

constexpr UINT_PTR kActivationHookId = 0x7A12;

using LocalMemory = tarn::UniqueResource<HLOCAL, &LocalFree>;

// The announcement's security: the user who runs the panel may read it at every integrity
// level, whichever of the two panels runs as administrator (an elevated creator's default
// would admit only administrators). Made from its text by advapi32, which the programs do not
// import; null, and so the default security, where any step fails.
class AnnouncementSecurity {
 public:
  AnnouncementSecurity() {
    tarn::SystemLibrary advapi("advapi32.dll");
    using OpenProcessTokenFn = BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE);
    using GetTokenInformationFn = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD,
                                                PDWORD);
    using ConvertSidToStringSidWFn = BOOL(WINAPI*)(PSID, LPWSTR*);
    using ConvertSddlFn = BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG);
    const auto openToken = advapi.Bind<OpenProcessTokenFn>("OpenProcessToken");
    const auto tokenInformation = advapi.Bind<GetTokenInformationFn>("GetTokenInformation");
    const auto sidText = advapi.Bind<ConvertSidToStringSidWFn>("ConvertSidToStringSidW");
    const auto convert =
        advapi.Bind<ConvertSddlFn>("ConvertStringSecurityDescriptorToSecurityDescriptorW");
    if (!openToken || !tokenInformation || !sidText || !convert) return;

    HANDLE rawToken = nullptr;
    if (!openToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return;
    tarn::UniqueHandle token(rawToken);
    DWORD size = 0;
    tokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
    if (size == 0) return;
    std::vector<unsigned char> user(size);
    if (!tokenInformation(token.Get(), TokenUser, user.data(), size, &size)) return;
    LPWSTR rawSid = nullptr;
    if (!sidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &rawSid)) return;
    const LocalMemory sid(rawSid);

    // Read for the user alone; the label lets a process of low integrity read too, and no
    // process below the creator's level write.
    const std::wstring dacl = L"D:P(A;;GR;;;" + std::wstring(rawSid) + L")";
    for (const std::wstring& text : {dacl + L"S:(ML;;NW;;;LW)", dacl}) {
      PSECURITY_DESCRIPTOR descriptor = nullptr;
      if (convert(text.c_str(), kSddlRevision, &descriptor, nullptr)) {
        descriptor_.Reset(descriptor);
        break;
      }
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = descriptor_.Get();
    attributes_.bInheritHandle = FALSE;
  }

  SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  static constexpr DWORD kSddlRevision = 1;
  LocalMemory descriptor_;
  SECURITY_ATTRIBUTES attributes_ = {};
};

// On the announced main window: the activation message from a later start becomes the tray
// item "Панель управления", as if chosen there.
LRESULT CALLBACK ActivationHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR activationMessage) {
  if (message == activationMessage)
    return DefSubclassProc(hwnd, WM_COMMAND, kCmdMainWindow, 0);
  if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, &ActivationHook, kActivationHookId);
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

std::string AlreadyRunningText(Activation why) {
  if (why == Activation::Refused)
    return "Панель управления Tarnwick из этой папки уже запущена от имени администратора.";
  return "Панель управления Tarnwick из этой папки уже запущена.";
}

void ShowAlreadyRunning(Activation why) {
  MessageBoxW(nullptr, tarn::Wide(AlreadyRunningText(why)).c_str(), L"Tarnwick",
              MB_ICONINFORMATION | MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
}

UINT SingleInstance::ActivationMessage() {
  return RegisterWindowMessageW(L"Tarnwick.Panel.ShowMainWindow");
}

std::string WithFolderHash(std::string text, const std::string& appDir) {
  // 64-bit FNV-1a over the folder as the panel compares paths: A..Z lowered, all else as it is.
  uint64_t hash = 14695981039346656037ull;
  for (char c : appDir) {
    const auto byte = static_cast<unsigned char>(tarn::LowerAsciiChar(c));
    hash = (hash ^ byte) * 1099511628211ull;
  }
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = 60; shift >= 0; shift -= 4) text += kDigits[(hash >> shift) & 0xF];
  return text;
}

std::string InstanceName(const std::string& appDir) {
  return WithFolderHash("Local\\Tarnwick.Panel.", appDir);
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

SingleInstance::~SingleInstance() {
  if (announced_ && IsWindow(announced_))
    RemoveWindowSubclass(announced_, &ActivationHook, kActivationHookId);
}

void SingleInstance::Announce(HWND mainWindow) {
  if (!first_) return;
  const UINT activation = ActivationMessage();
  if (mainWindow && activation &&
      SetWindowSubclass(mainWindow, &ActivationHook, kActivationHookId, activation)) {
    announced_ = mainWindow;
    activationAllowed_ = ui::AllowFromLowerIntegrity(mainWindow, activation);
  }
  AnnouncementSecurity security;
  announcement_.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, security.Attributes(),
                                         PAGE_READWRITE, 0, sizeof(uint64_t),
                                         tarn::Wide(AnnouncementName(name_)).c_str()));
  MappedView view(announcement_.Get(), FILE_MAP_WRITE);
  if (!view.Get()) return;
  const uint64_t value = reinterpret_cast<uintptr_t>(mainWindow);
  std::memcpy(view.Get(), &value, sizeof value);
}

Activation SingleInstance::ActivateFirst(const std::string& mainWindowClass) const {
  const auto failure = [] {
    return GetLastError() == ERROR_ACCESS_DENIED ? Activation::Refused : Activation::NoWindow;
  };
  tarn::UniqueHandle mapping(
      OpenFileMappingW(FILE_MAP_READ, FALSE, tarn::Wide(AnnouncementName(name_)).c_str()));
  if (!mapping) return failure();
  MappedView view(mapping.Get(), FILE_MAP_READ);
  if (!view.Get()) return failure();
  uint64_t value = 0;
  std::memcpy(&value, view.Get(), sizeof value);
  HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
  wchar_t className[64] = {};
  if (!IsWindow(window) || !GetClassNameW(window, className, ARRAYSIZE(className)) ||
      tarn::Wide(mainWindowClass) != className)
    return Activation::NoWindow;
  // This start is the user's latest action, so it may hand the foreground on.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  AllowSetForegroundWindow(processId);
  SetLastError(ERROR_SUCCESS);
  if (PostMessageW(window, ActivationMessage(), 0, 0)) return Activation::Activated;
  return failure();
}

}  // namespace panel
