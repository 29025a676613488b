// A window timer: OnTimer runs every Interval milliseconds while Enabled.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/message_window.h"

namespace ui {

class Timer {
 public:
  explicit Timer(unsigned intervalMs = 1000, bool enabled = false);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);  // restarts the count when enabled
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);  // enabling restarts the count

  std::function<void()> OnTimer;  // run through the handler guard

 private:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void Apply();

  unsigned interval_;
  bool enabled_;
  MessageWindow window_;
};

}  // namespace ui
