#include "ui/message_window.h"

#include <stdexcept>
#include <string>

namespace ui {

MessageWindow::MessageWindow(const char* className, bool messageOnly, Handler handler)
    : handler_(std::move(handler)) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &MessageWindow::WindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = className;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throw std::runtime_error(std::string("Cannot register window class ") + className);
  hwnd_ = CreateWindowExA(messageOnly ? 0 : WS_EX_TOOLWINDOW, className, "", WS_POPUP, 0, 0, 0, 0,
                          messageOnly ? HWND_MESSAGE : nullptr, nullptr, instance, this);
  if (!hwnd_) throw std::runtime_error(std::string("Cannot create window ") + className);
}

MessageWindow::~MessageWindow() {
  // No message reaches a half-destroyed object.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
  DestroyWindow(hwnd_);
}

LRESULT CALLBACK MessageWindow::WindowProc(HWND hwnd, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    auto* self = static_cast<MessageWindow*>(create->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MessageWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && self->hwnd_ == hwnd && self->handler_) {
    LRESULT result = 0;
    if (self->handler_(message, wParam, lParam, result)) return result;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace ui
