#include "ui/window_class.h"

#include <string>

#include "core/error.h"

namespace ui {

void RegisterWindowClass(const char* className, WNDPROC procedure, HICON icon) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExA(instance, className, &wc)) return;
  wc = WNDCLASSEXA{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = className;
  if (RegisterClassExA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
  throw tarn::AppError(std::string("Cannot register window class ") + className);
}

void UnbindWindow(HWND hwnd) { SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0); }

void DestroyBoundWindow(HWND& handle) {
  if (!handle) return;
  HWND hwnd = handle;
  handle = nullptr;
  UnbindWindow(hwnd);
  DestroyWindow(hwnd);
}

}  // namespace ui
