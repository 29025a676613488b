#include "core/platform_win32.h"

#include <vector>

#include "core/process_table_win32.h"
#include "core/tcp_table_win32.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

// Every field zero but the size and the hidden show command: the child's first window, a
// console included, stays hidden.
STARTUPINFOA HiddenStartup() {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_HIDE;
  return si;
}

// CreateProcessA may write into the command line it is given.
std::vector<char> WritableCopy(const std::string& text) {
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  return copy;
}

}  // namespace

Win32Platform::Win32Platform(std::function<void()> processMessages,
                             std::function<bool()> terminated)
    : processMessages_(std::move(processMessages)), terminated_(std::move(terminated)) {}

int32_t Win32Platform::RunProcess(const std::string& exePath,
                                  const std::optional<std::string>& workFolder,
                                  const std::string& params) {
  // Some systems take an empty application name as none and would then run the first word of
  // the parameters.
  if (exePath.empty()) return -1;
  STARTUPINFOA si = HiddenStartup();
  PROCESS_INFORMATION pi{};
  std::vector<char> commandLine = WritableCopy(params);
  // An empty folder (the FTP server's value without any folder part) counts as none: the
  // system would refuse it and the server would not start.
  const char* folder = workFolder && !workFolder->empty() ? workFolder->c_str() : nullptr;
  if (!CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS, nullptr, folder, &si, &pi))
    return -1;
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);
  return static_cast<int32_t>(pi.dwProcessId);
}

bool Win32Platform::RunCommandAndWait(const std::string& commandLine) {
  if (commandLine.empty()) return false;
  STARTUPINFOA si = HiddenStartup();
  PROCESS_INFORMATION pi{};
  std::vector<char> command = WritableCopy(commandLine);
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                      NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE, nullptr, nullptr, &si, &pi))
    return false;
  UniqueHandle process(pi.hProcess);
  UniqueHandle thread(pi.hThread);

  while (WaitForSingleObject(process.Get(), 100) == WAIT_TIMEOUT) {
    ProcessMessages();
    // The panel is closing for good: nobody will look at the result.
    if (Terminated()) TerminateProcess(process.Get(), 0);
  }
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.Get(), &exitCode)) return false;
  return exitCode == 0;
}

TLpModuleInfoArray Win32Platform::GetProcessList() {
  TLpModuleInfoArray table;
  ::tarn::GetProcessList(ProcessNames::FullPath, table);
  return table;
}

int32_t Win32Platform::KillProcess(int32_t processId) { return ::tarn::KillProcess(processId); }

bool Win32Platform::SignalEvent(const std::string& name) {
  UniqueHandle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, name.c_str()));
  return event && SetEvent(event.Get());
}

bool Win32Platform::ProcessRunning(int32_t processId) {
  UniqueHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                   static_cast<DWORD>(processId)));
  // A process we may not open is still there; one that is gone cannot be opened at all.
  if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
  return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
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
  return MessageBoxA(owner_, text.c_str(), title.c_str(), flags);
}

void Win32Platform::ProcessMessages() {
  if (processMessages_) {
    processMessages_();
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quitTaken_ = true;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

bool Win32Platform::Terminated() const { return terminated_ ? terminated_() : quitTaken_; }

std::vector<PortListener> Win32Platform::TcpListeners() { return ::tarn::TcpListeners(); }

// GetTickCount rather than its 64-bit form, which older systems lack.
uint32_t Win32Platform::TickCount() { return GetTickCount(); }

}  // namespace tarn
