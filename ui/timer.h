// A window timer: OnTimer runs every interval while enabled. It starts switched off.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/message_window.h"

namespace ui {

class Timer {
 public:
  explicit Timer(unsigned intervalMs = 1000);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);  // enabling restarts the count

  std::function<void()> OnTimer;  // run through the handler guard

 private:
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  unsigned interval_;
  bool enabled_ = false;
  MessageWindow window_;
};

}  // namespace ui
