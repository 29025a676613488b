// A hidden window of our own that only receives messages: the timers' and the tray icon's.
#pragma once
#include <windows.h>

#include <functional>

namespace ui {

class MessageWindow {
 public:
  // Returns true when it handled the message and set result.
  using Handler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;

  enum class Kind {
    MessageOnly,     // cannot be found by other processes and gets no broadcasts
    HiddenTopLevel,  // found by its class and reached by broadcasts (TaskbarCreated)
  };

  MessageWindow(const char* className, Kind kind, Handler handler);
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  HWND Handle() const { return hwnd_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  Handler handler_;
  HWND hwnd_ = nullptr;
};

}  // namespace ui
