#include "ui/message_window.h"

#include <string>

#include "core/error.h"
#include "ui/window_class.h"

namespace ui {

MessageWindow::MessageWindow(const char* className, Kind kind, Handler handler)
    : handler_(std::move(handler)) {
  RegisterWindowClass(className, &MessageWindow::WindowProc);
  const bool messageOnly = kind == Kind::MessageOnly;
  HWND hwnd = CreateWindowExA(messageOnly ? 0 : WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0,
                              0, 0, messageOnly ? HWND_MESSAGE : nullptr, nullptr,
                              GetModuleHandleA(nullptr), this);
  if (!hwnd) throw tarn::AppError(std::string("Cannot create window ") + className);
}

MessageWindow::~MessageWindow() { DestroyBoundWindow(hwnd_); }

LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  auto* self = BoundObject(hwnd, message, lParam, &MessageWindow::hwnd_);
  if (self && self->handler_) {
    LRESULT result = 0;
    if (self->handler_(message, wParam, lParam, result)) return result;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace ui
