/*
 * Creates an unshown window and routes its messages to a handler function. The constructor passes
 * the object along as the creation parameter, and WindowProc finds it again through BoundObject.
 * Messages the handler doesn't claim go to DefWindowProcW.
 */
#include "ui/message_window.h"

#include <string>

#include "core/error.h"
#include "core/wide_win32.h"
#include "ui/window_class.h"

namespace ui {

MessageWindow::MessageWindow(const char* className, Kind kind, Handler handler)
    : handler_(std::move(handler)) {
  // handler_ is already set here because CreateWindowExW sends messages before it returns; the
  // handler can thus run while its owner is still being constructed.
  RegisterWindowClass(className, &MessageWindow::WindowProc);
  const bool messageOnly = kind == Kind::MessageOnly;
  HWND hwnd = CreateWindowExW(messageOnly ? 0 : WS_EX_TOOLWINDOW, tarn::Wide(className).c_str(),
                              L"", WS_POPUP, 0, 0, 0, 0, messageOnly ? HWND_MESSAGE : nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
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
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace ui
