// Windows of our own classes (forms, the application's taskbar entry, message windows) meet
// their objects one way: the class is registered on first use, the object handed to
// CreateWindowEx is bound on WM_NCCREATE, and a message reaches the object only while the object
// still names that window as its own.
#pragma once
#include <windows.h>

namespace ui {

// Registers the class in this module unless it is registered already, as a class of Unicode
// windows (every text message to them is sent through the wide functions). A refusal throws
// tarn::AppError naming the class.
void RegisterWindowClass(const char* className, WNDPROC procedure, HICON icon = nullptr);

// Stops dispatch to the bound object: before the object goes, and on WM_NCDESTROY.
void UnbindWindow(HWND hwnd);

// Unbinds the window, forgets it in handle and destroys it; nothing when handle is empty.
void DestroyBoundWindow(HWND& handle);

// For the class's window procedure: the object bound to hwnd, or nullptr (messages before
// WM_NCCREATE, a window whose object is gone). handle is the object's member holding its window:
// WM_NCCREATE sets it, WM_NCDESTROY clears it and ends the binding, the object still seeing that
// last message.
template <typename Object>
Object* BoundObject(HWND hwnd, UINT msg, LPARAM lParam, HWND Object::*handle) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (auto* object = static_cast<Object*>(create->lpCreateParams)) {
      object->*handle = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
    }
  }
  auto* object = reinterpret_cast<Object*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!object || object->*handle != hwnd) return nullptr;
  if (msg == WM_NCDESTROY) {
    UnbindWindow(hwnd);
    object->*handle = nullptr;
  }
  return object;
}

}  // namespace ui
