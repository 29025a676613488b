// The platform seam on Win32: hidden launches, hook commands waited for while window messages
// keep flowing, the process table, clean-stop events and message boxes.
#pragma once
#include <windows.h>

#include <functional>

#include "core/platform.h"
#include "core/process_table_win32.h"
#include "core/tcp_table_win32.h"

namespace tarn {

using GetFinalPathNameByHandleWFn = DWORD(WINAPI*)(HANDLE, LPWSTR, DWORD, DWORD);
using QueryFullProcessImageNameWFn = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using ShutdownBlockReasonDestroyFn = BOOL(WINAPI*)(HWND);

class Win32Platform : public Platform {
 public:
  // The application's message dispatch and its "told to terminate" state. Without them this
  // object pumps the thread's queue itself and counts a WM_QUIT it takes as the end.
  explicit Win32Platform(std::function<void()> processMessages = {},
                         std::function<bool()> terminated = {});

  // The window that owns the message boxes (none by default).
  void SetOwner(HWND owner) { owner_ = owner; }

  int32_t RunProcess(const std::string& exePath, const std::optional<std::string>& workFolder,
                     const std::string& params, const std::string& outputFile) override;
  bool RunCommandAndWait(const std::string& commandLine, unsigned exitBoundMs) override;
  bool RunShownAndWait(const std::string& commandLine) override;
  TLpModuleInfoArray GetProcessList(const std::vector<std::string>& exeNames) override;
  bool SignalEvent(const std::string& name) override;
  void Pause(unsigned ms) override;
  void WaitSlice(unsigned ms) override;
  int ShowMessageBox(const std::string& text, const std::string& title,
                     unsigned flags) override;
  void ProcessMessages() override;
  bool Terminated() const override;
  std::unique_ptr<HeldProcess> HoldProcess(uint32_t processId) override;
  std::string FullPathName(const std::string& path) override;
  std::optional<std::string> FinalPathName(const std::string& path) override;
  std::optional<std::string> FinalPathNameWithin(const std::string& path,
                                                 unsigned boundMs) override;
  std::vector<PortListener> TcpListeners() override;
  uint32_t TickCount() override;
  ServerFacts ServerFactsOf(const std::string& appDir) override;
  bool CanCreateFilesIn(const std::string& folder) override;
  std::optional<std::string> UserTempFolder() override;
  std::vector<RunningService> RunningDependents(const std::string& name) override;
  std::vector<RunningService> ServicesInProcess(uint32_t processId) override;

 private:
  // Starts a command line, hidden or as it shows itself, and waits for it in 100 ms slices,
  // dispatching messages; exitBoundMs after Terminated() it is terminated with what it started
  // (none: never).
  bool StartAndWait(const std::string& commandLine, bool hidden,
                    std::optional<unsigned> exitBoundMs);
  std::function<void()> processMessages_;
  std::function<bool()> terminated_;
  HWND owner_ = nullptr;
  bool quitTaken_ = false;
  GetFinalPathNameByHandleWFn getFinalPathName_;  // bound by name: nullptr where missing
  QueryFullProcessImageNameWFn queryImageName_;  // the same
  ProcessTable processTable_;
  TcpTable tcpTable_;
};

// While it lives, Windows names this reason for the window when a log-off or shutdown waits for
// it ("this app is preventing shutdown" otherwise). Does nothing where the system lacks it.
class ShutdownBlockReason {
 public:
  ShutdownBlockReason(HWND window, const std::string& reason);
  ~ShutdownBlockReason();
  ShutdownBlockReason(const ShutdownBlockReason&) = delete;
  ShutdownBlockReason& operator=(const ShutdownBlockReason&) = delete;

 private:
  HWND window_ = nullptr;
  ShutdownBlockReasonDestroyFn destroy_ = nullptr;
};

}  // namespace tarn
