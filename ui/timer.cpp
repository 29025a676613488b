/*
 * Turns WM_TIMER messages of a private message-only window into calls of OnTimer. SetEnabled
 * starts and stops the system timer, and ticks arrive only while the constructing thread runs a
 * message loop.
 */
#include "ui/timer.h"

#include "ui/application.h"

namespace ui {

namespace {
constexpr UINT_PTR kTimerId = 1;
}

Timer::Timer(unsigned intervalMs)
    : interval_(intervalMs),
      window_("TarnTimerWindow", MessageWindow::Kind::MessageOnly,
              [this](UINT m, WPARAM w, LPARAM l, LRESULT& r) {
                return HandleMessage(m, w, l, r);
              }) {}

Timer::~Timer() { KillTimer(window_.Handle(), kTimerId); }

void Timer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  // Killing first makes a repeated enable start a full interval again. An interval of 0 leaves
  // enabled_ true with no timer running.
  KillTimer(window_.Handle(), kTimerId);
  if (enabled_ && interval_ > 0) SetTimer(window_.Handle(), kTimerId, interval_, nullptr);
}

bool Timer::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  if (message != WM_TIMER || wParam != kTimerId) return false;
  // A tick queued before the timer was switched off is dropped.
  if (enabled_ && OnTimer) RunHandler(OnTimer);
  result = 0;
  return true;
}

}  // namespace ui
