#include "core/platform_win32.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/server_facts_win32.h"
#include "core/long_path_win32.h"
#include "core/system_library_win32.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

// Every field zero but the size and the hidden show command: the child's first window stays
// hidden.
STARTUPINFOW HiddenStartup() {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  return si;
}

// A console program gets a console without any window: a console window, even a hidden one,
// may be handed to the system's default terminal, which can show it. A batch file's command
// interpreter runs in that console just the same.
constexpr DWORD kHiddenConsole = NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW;

// Late functions, bound by name so that the program starts on systems that lack them.
using ShutdownBlockReasonCreateFn = BOOL(WINAPI*)(HWND, LPCWSTR);

// The exit code of every process the panel terminates. Never STILL_ACTIVE (259): other tools
// read that code as "still running".
constexpr UINT kTerminatedExitCode = 1;

// A job that holds the process and everything it starts, to end them together; none where the
// panel's own job forbids it (Windows 7 has no nested jobs, and a launcher's job may forbid
// breakaway): the process is then ended alone. Not killed on close: a command that ends by
// itself may leave a program of its own running.
UniqueHandle JobOf(HANDLE process) {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job || !AssignProcessToJobObject(job.Get(), process)) return UniqueHandle();
  return job;
}

// The process held through one handle with just the rights the stop needs.
class Win32HeldProcess : public HeldProcess {
 public:
  Win32HeldProcess(UniqueHandle process, QueryFullProcessImageNameWFn queryImageName)
      : process_(std::move(process)), queryImageName_(queryImageName) {}
  bool Running() override { return WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT; }
  int32_t Terminate() override {
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process_.Get(), &exitCode))
      return static_cast<int32_t>(GetLastError());
    // Windows refuses to terminate an ended process; Wine would report success.
    if (exitCode != STILL_ACTIVE) return ERROR_ACCESS_DENIED;
    if (!TerminateProcess(process_.Get(), kTerminatedExitCode))
      return static_cast<int32_t>(GetLastError());
    return 0;
  }
  std::optional<std::string> ImagePath() override {
    if (!queryImageName_) return std::nullopt;
    // Room for any path: a bundle may lie deeper than MAX_PATH.
    std::vector<wchar_t> path(32768);
    DWORD size = static_cast<DWORD>(path.size());
    if (!queryImageName_(process_.Get(), 0, path.data(), &size) || size == 0)
      return std::nullopt;
    return LongFormOf(Utf8(std::wstring_view(path.data(), size)));
  }

 private:
  UniqueHandle process_;
  QueryFullProcessImageNameWFn queryImageName_;  // nullptr where the system lacks it
};

// CreateProcessW may write into the command line it is given.
std::vector<wchar_t> WritableCopy(const std::string& text) {
  const std::wstring wide = Wide(text);
  std::vector<wchar_t> copy(wide.begin(), wide.end());
  copy.push_back(L'\0');
  return copy;
}

}  // namespace

Win32Platform::Win32Platform(std::function<void()> processMessages,
                             std::function<bool()> terminated)
    : processMessages_(std::move(processMessages)),
      terminated_(std::move(terminated)),
      getFinalPathName_(LoadedSystemFunction<GetFinalPathNameByHandleWFn>(
          "kernel32.dll", "GetFinalPathNameByHandleW")),
      queryImageName_(LoadedSystemFunction<QueryFullProcessImageNameWFn>(
          "kernel32.dll", "QueryFullProcessImageNameW")) {}

int32_t Win32Platform::RunProcess(const std::string& exePath,
                                  const std::optional<std::string>& workFolder,
                                  const std::string& params, const std::string& outputFile) {
  // Some systems take an empty application name as none and would then run the first word of
  // the parameters.
  if (exePath.empty()) return -1;
  STARTUPINFOEXW si{};
  si.StartupInfo = HiddenStartup();
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> commandLine = WritableCopy(params);
  // An empty folder (the FTP server's value without any folder part) counts as none: the
  // system would refuse it and the server would not start.
  const bool inFolder = workFolder && !workFolder->empty();
  const std::wstring folder = inFolder ? LaunchableFolder(Wide(*workFolder)) : std::wstring();

  // The server's output goes to a file of its own. Its handles must be inheritable, and the
  // list makes them the only ones the child gets: without it, every inheritable handle of the
  // panel at that moment would go along. Appending only, so that a server writing through
  // both handles never writes one over the other.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  UniqueHandle output;
  UniqueHandle input;
  if (!outputFile.empty()) {
    const std::wstring file = Wide(outputFile);
    const auto make = [&] {
      return CreateFileW(file.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    output.Reset(make());
    // An earlier run's file that is hidden or read-only refuses to be made afresh: it loses
    // those marks, and one that still refuses is deleted, so that its old lines never pass for
    // this run's.
    if (!output) {
      SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      output.Reset(make());
    }
    if (!output) DeleteFileW(file.c_str());
    input.Reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritable, OPEN_EXISTING, 0, nullptr));
  }
  // One attribute takes 48 bytes on 64-bit Windows, fewer on 32-bit.
  alignas(8) char attributes[64];
  HANDLE handles[2] = {output.Get(), input.Get()};
  SIZE_T size = sizeof attributes;
  const auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes);
  const bool listed = output && input && InitializeProcThreadAttributeList(list, 1, 0, &size);
  const bool inherits = listed && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                            handles, sizeof handles, nullptr, nullptr);
  if (inherits) {
    si.lpAttributeList = list;
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = input.Get();
    si.StartupInfo.hStdOutput = output.Get();
    si.StartupInfo.hStdError = output.Get();
  }
  const BOOL created = CreateProcessW(
      LaunchableFile(Wide(exePath)).c_str(), commandLine.data(), nullptr, nullptr, inherits,
      kHiddenConsole | (inherits ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
      inFolder ? folder.c_str() : nullptr, &si.StartupInfo, &pi);
  if (listed) DeleteProcThreadAttributeList(list);
  if (!created) return -1;
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  return static_cast<int32_t>(pi.dwProcessId);
}

bool Win32Platform::RunCommandAndWait(const std::string& commandLine, unsigned exitBoundMs) {
  return StartAndWait(commandLine, true, exitBoundMs);
}

// A program told to start hidden would hide its first window, a message box included, and the
// panel would wait for an answer nobody sees.
bool Win32Platform::RunShownAndWait(const std::string& commandLine) {
  return StartAndWait(commandLine, false, std::nullopt);
}

bool Win32Platform::StartAndWait(const std::string& commandLine, bool hidden,
                                 std::optional<unsigned> exitBoundMs) {
  if (commandLine.empty()) return false;
  STARTUPINFOW si = HiddenStartup();
  if (!hidden) si.dwFlags = 0;
  PROCESS_INFORMATION pi{};
  std::vector<wchar_t> command = WritableCopy(commandLine);
  // Started suspended when it may be cut: whatever it starts must already be in its job.
  const DWORD flags = (hidden ? kHiddenConsole : NORMAL_PRIORITY_CLASS) |
                      (exitBoundMs ? CREATE_SUSPENDED : 0);
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr,
                      &si, &pi))
    return false;
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  UniqueHandle tree;
  if (exitBoundMs) {
    tree = JobOf(process.Get());
    if (ResumeThread(thread.Get()) == static_cast<DWORD>(-1)) {
      TerminateProcess(process.Get(), kTerminatedExitCode);
      return false;
    }
  }

  // Once the program is ending, the command still gets its bound to finish (a restore hook
  // must not be cut while it writes the hosts file); then it is terminated, and counts as
  // failed.
  ULONGLONG endingSince = 0;
  bool ending = false;
  while (WaitForSingleObject(process.Get(), 100) == WAIT_TIMEOUT) {
    ProcessMessages();
    if (!exitBoundMs || !Terminated()) continue;
    const ULONGLONG now = GetTickCount64();
    if (!ending) {
      ending = true;
      endingSince = now;
    }
    if (now - endingSince >= *exitBoundMs) {
      // A PHP script's own children (a php-cgi, a shell) would otherwise live on, holding the
      // hosts file or a port.
      if (!tree || !TerminateJobObject(tree.Get(), kTerminatedExitCode))
        TerminateProcess(process.Get(), kTerminatedExitCode);
      WaitForSingleObject(process.Get(), 1000);
      return false;
    }
  }
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) return false;
  return exitCode == 0;
}

TLpModuleInfoArray Win32Platform::GetProcessList(const std::vector<std::string>& exeNames) {
  return processTable_.Polled(ProcessNames::FullPath, exeNames);
}

bool Win32Platform::SignalEvent(const std::string& name) {
  UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(name).c_str()));
  return event && SetEvent(event.Get());
}

void Win32Platform::Pause(unsigned ms) { Sleep(ms); }

// A plain sleep rather than a wait for messages: a busy queue must not shorten the slice, so
// that a count of slices is a lower bound of the time waited.
void Win32Platform::WaitSlice(unsigned ms) {
  Sleep(ms);
  ProcessMessages();
}

int Win32Platform::ShowMessageBox(const std::string& text, const std::string& title,
                                  unsigned flags) {
  return MessageBoxW(owner_, Wide(text).c_str(), Wide(title).c_str(), flags);
}

void Win32Platform::ProcessMessages() {
  if (processMessages_) {
    processMessages_();
    return;
  }
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitTaken_ = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool Win32Platform::Terminated() const { return terminated_ ? terminated_() : quitTaken_; }

std::unique_ptr<HeldProcess> Win32Platform::HoldProcess(uint32_t processId) {
  UniqueHandle process(
      OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                  processId));
  if (!process) return nullptr;
  return std::make_unique<Win32HeldProcess>(std::move(process), queryImageName_);
}

std::string Win32Platform::FullPathName(const std::string& path) {
  if (path.empty()) return path;
  const std::wstring wide = Wide(path);
  std::vector<wchar_t> full(MAX_PATH + 1);
  DWORD length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                  nullptr);
  if (length >= full.size()) {
    full.resize(length + 1);
    length = GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(),
                              nullptr);
  }
  if (length == 0 || length >= full.size()) return path;
  return Utf8(std::wstring_view(full.data(), length));
}

namespace {

std::optional<std::string> FinalPathThrough(GetFinalPathNameByHandleWFn getFinalPathName,
                                            const std::string& path) {
  if (!getFinalPathName || path.empty()) return std::nullopt;
  // No access asked for: the name is all we read, and a running executable may be locked.
  UniqueHandle file(CreateFileW(Wide(path).c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::vector<wchar_t> name(MAX_PATH + 1);
  DWORD length = getFinalPathName(file.Get(), name.data(), static_cast<DWORD>(name.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = getFinalPathName(file.Get(), name.data(), static_cast<DWORD>(name.size()),
                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (length == 0 || length >= name.size()) return std::nullopt;
  return Utf8(std::wstring_view(name.data(), length));
}

// One question asked on a thread of its own, shared by the asker and the thread: whichever
// lets go last frees it, so an asker that stopped waiting leaves the thread nothing dangling.
struct FinalPathQuestion {
  GetFinalPathNameByHandleWFn getFinalPathName;
  std::string path;
  std::optional<std::string> answer;
};

DWORD WINAPI AnswerFinalPathQuestion(void* parameter) {
  const std::unique_ptr<std::shared_ptr<FinalPathQuestion>> question(
      static_cast<std::shared_ptr<FinalPathQuestion>*>(parameter));
  (*question)->answer = FinalPathThrough((*question)->getFinalPathName, (*question)->path);
  return 0;
}

}  // namespace

std::optional<std::string> Win32Platform::FinalPathName(const std::string& path) {
  return FinalPathThrough(getFinalPathName_, path);
}

std::optional<std::string> Win32Platform::FinalPathNameWithin(const std::string& path,
                                                              unsigned boundMs) {
  if (!getFinalPathName_ || path.empty()) return std::nullopt;
  auto question = std::make_shared<FinalPathQuestion>(
      FinalPathQuestion{getFinalPathName_, path, std::nullopt});
  auto* forThread = new std::shared_ptr<FinalPathQuestion>(question);
  UniqueHandle thread(CreateThread(nullptr, 0, AnswerFinalPathQuestion, forThread, 0, nullptr));
  if (!thread) {
    delete forThread;
    return FinalPathThrough(getFinalPathName_, path);
  }
  // An unanswered question goes on alone; its answer is dropped with it.
  if (WaitForSingleObject(thread.Get(), boundMs) != WAIT_OBJECT_0) return std::nullopt;
  return question->answer;
}

ShutdownBlockReason::ShutdownBlockReason(HWND window, const std::string& reason) {
  const auto create =
      LoadedSystemFunction<ShutdownBlockReasonCreateFn>("user32.dll", "ShutdownBlockReasonCreate");
  destroy_ = LoadedSystemFunction<ShutdownBlockReasonDestroyFn>("user32.dll",
                                                               "ShutdownBlockReasonDestroy");
  if (!create || !destroy_ || !window) return;
  if (create(window, Wide(reason).c_str())) window_ = window;
}

ShutdownBlockReason::~ShutdownBlockReason() {
  if (window_) destroy_(window_);
}

std::vector<PortListener> Win32Platform::TcpListeners() { return tcpTable_.Listeners(); }

// GetTickCount rather than its 64-bit form, which older systems lack.
uint32_t Win32Platform::TickCount() { return GetTickCount(); }

ServerFacts Win32Platform::ServerFactsOf(const std::string& appDir) {
  return ReadServerFacts(appDir);
}

// A name of this process and moment: two panels probing one folder never meet. Deleted on
// close, so a panel that dies meanwhile leaves nothing.
bool Win32Platform::CanCreateFilesIn(const std::string& folder) {
  const std::string base = folder + "tarnpanel." + std::to_string(GetCurrentProcessId()) + "." +
                           std::to_string(GetTickCount()) + ".";
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueHandle probe(CreateFileW(Wide(base + std::to_string(attempt) + ".tmp").c_str(),
                                   GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_FLAG_DELETE_ON_CLOSE,
                                   nullptr));
    if (probe) return true;
    if (GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

std::optional<std::string> Win32Platform::UserTempFolder() {
  std::vector<wchar_t> folder(MAX_PATH + 1);
  DWORD length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length >= folder.size()) {
    folder.resize(length + 1);
    length = GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  }
  if (length == 0 || length >= folder.size()) return std::nullopt;
  return Utf8(std::wstring_view(folder.data(), length));
}

namespace {

// The service control manager's functions, bound from advapi32, which the programs do not
// import; every call fails where one is missing.
class ServiceManager {
 public:
  ServiceManager()
      : advapi_("advapi32.dll"),
        open_(advapi_.Bind<OpenSCManagerWFn>("OpenSCManagerW")),
        openService_(advapi_.Bind<OpenServiceWFn>("OpenServiceW")),
        close_(advapi_.Bind<CloseServiceHandleFn>("CloseServiceHandle")),
        dependents_(advapi_.Bind<EnumDependentServicesWFn>("EnumDependentServicesW")),
        services_(advapi_.Bind<EnumServicesStatusExWFn>("EnumServicesStatusExW")) {
    if (open_ && openService_ && close_ && dependents_ && services_)
      manager_ = open_(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_ENUMERATE_SERVICE);
  }
  ~ServiceManager() {
    if (manager_) close_(manager_);
  }
  ServiceManager(const ServiceManager&) = delete;
  ServiceManager& operator=(const ServiceManager&) = delete;

  // The running services that depend on the service name, directly or not.
  std::vector<RunningService> Dependents(const std::string& name) const {
    std::vector<RunningService> found;
    if (!manager_) return found;
    const SC_HANDLE service =
        openService_(manager_, Wide(name).c_str(), SERVICE_ENUMERATE_DEPENDENTS);
    if (!service) return found;
    DWORD count = 0;
    const auto bytes = Enumerated([&](BYTE* data, DWORD size, DWORD* needed) {
      return dependents_(service, SERVICE_ACTIVE, reinterpret_cast<LPENUM_SERVICE_STATUSW>(data),
                         size, needed, &count);
    });
    close_(service);
    if (!bytes) return found;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUSW*>(bytes->data());
    // Listed in the reverse order of their start: the ones the others need last.
    for (DWORD i = count; i-- > 0;)
      if (entries[i].ServiceStatus.dwCurrentState == SERVICE_RUNNING)
        found.push_back(Service(entries[i].lpServiceName, entries[i].lpDisplayName));
    return found;
  }

  // The running services of one process.
  std::vector<RunningService> InProcess(uint32_t processId) const {
    std::vector<RunningService> found;
    if (!manager_) return found;
    DWORD count = 0;
    const auto bytes = Enumerated([&](BYTE* data, DWORD size, DWORD* needed) {
      DWORD resume = 0;
      return services_(manager_, SC_ENUM_PROCESS_INFO, SERVICE_WIN32, SERVICE_ACTIVE, data, size,
                       needed, &count, &resume, nullptr);
    });
    if (!bytes) return found;
    const auto* entries = reinterpret_cast<const ENUM_SERVICE_STATUS_PROCESSW*>(bytes->data());
    for (DWORD i = 0; i < count; ++i)
      if (entries[i].ServiceStatusProcess.dwProcessId == processId &&
          entries[i].ServiceStatusProcess.dwCurrentState == SERVICE_RUNNING)
        found.push_back(Service(entries[i].lpServiceName, entries[i].lpDisplayName));
    return found;
  }

 private:
  using OpenSCManagerWFn = SC_HANDLE(WINAPI*)(LPCWSTR, LPCWSTR, DWORD);
  using OpenServiceWFn = SC_HANDLE(WINAPI*)(SC_HANDLE, LPCWSTR, DWORD);
  using CloseServiceHandleFn = BOOL(WINAPI*)(SC_HANDLE);
  using EnumDependentServicesWFn = BOOL(WINAPI*)(SC_HANDLE, DWORD, LPENUM_SERVICE_STATUSW, DWORD,
                                                 LPDWORD, LPDWORD);
  using EnumServicesStatusExWFn = BOOL(WINAPI*)(SC_HANDLE, SC_ENUM_TYPE, DWORD, DWORD, LPBYTE,
                                                DWORD, LPDWORD, LPDWORD, LPDWORD, LPCWSTR);

  // Calls an enumeration that tells the bytes it needs by ERROR_MORE_DATA until its buffer holds
  // everything (services may start meanwhile); the buffer, or nothing on failure.
  template <typename Enumerate>
  static std::optional<std::vector<BYTE>> Enumerated(const Enumerate& enumerate) {
    std::vector<BYTE> buffer(16 * 1024);
    for (int attempt = 0; attempt < 4; ++attempt) {
      DWORD needed = 0;
      if (enumerate(buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) return buffer;
      if (GetLastError() != ERROR_MORE_DATA) return std::nullopt;
      buffer.resize(buffer.size() + needed);
    }
    return std::nullopt;
  }

  static RunningService Service(const wchar_t* name, const wchar_t* displayName) {
    return {Utf8(name ? name : L""), Utf8(displayName ? displayName : L"")};
  }

  SystemLibrary advapi_;
  OpenSCManagerWFn open_;
  OpenServiceWFn openService_;
  CloseServiceHandleFn close_;
  EnumDependentServicesWFn dependents_;
  EnumServicesStatusExWFn services_;
  SC_HANDLE manager_ = nullptr;
};

}  // namespace

std::vector<RunningService> Win32Platform::RunningDependents(const std::string& name) {
  return ServiceManager().Dependents(name);
}

std::vector<RunningService> Win32Platform::ServicesInProcess(uint32_t processId) {
  return ServiceManager().InProcess(processId);
}

}  // namespace tarn
