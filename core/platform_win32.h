// The platform seam on Win32: hidden launches, hook commands waited for while window messages
// keep flowing, the process table, clean-stop events and message boxes.
#pragma once
#include <windows.h>

#include <functional>

#include "core/platform.h"

namespace tarn {

class Win32Platform : public Platform {
 public:
  // The application's message dispatch and its "told to terminate" state. Without them this
  // object pumps the thread's queue itself and counts a WM_QUIT it takes as the end.
  explicit Win32Platform(std::function<void()> processMessages = {},
                         std::function<bool()> terminated = {});

  // The window that owns the message boxes (none by default).
  void SetOwner(HWND owner) { owner_ = owner; }

  int32_t RunProcess(const std::string& exePath, const std::optional<std::string>& workFolder,
                     const std::string& params) override;
  bool RunCommandAndWait(const std::string& commandLine) override;
  TLpModuleInfoArray GetProcessList() override;
  int32_t KillProcess(int32_t processId) override;
  bool SignalEvent(const std::string& name) override;
  bool ProcessRunning(int32_t processId) override;
  void Pause(unsigned ms) override;
  void WaitSlice(unsigned ms) override;
  int ShowMessageBox(const std::string& text, const std::string& title,
                     unsigned flags) override;
  void ProcessMessages() override;
  bool Terminated() const override;
  std::vector<PortListener> TcpListeners() override;
  uint32_t TickCount() override;

 private:
  std::function<void()> processMessages_;
  std::function<bool()> terminated_;
  HWND owner_ = nullptr;
  bool quitTaken_ = false;
};

}  // namespace tarn
