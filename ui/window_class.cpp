#include "ui/window_class.h"

#include <string>

#include "core/error.h"
#include "core/wide_win32.h"
#include "ui/gdi.h"

namespace ui {
namespace {

constexpr size_t kMaxClassName = 255;

}  // namespace

void RegisterWindowClass(const char* className, WNDPROC procedure, HICON icon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring name = tarn::Wide(className);
  const auto refused = [className] {
    return tarn::AppError(std::string("Cannot register window class ") + className);
  };
  // A class name is an atom of at most 255 characters, and Windows refuses a longer one. Refused
  // here already: Wine 8 copies it into its 256-character buffer whole, past the end.
  if (name.size() > kMaxClassName) throw refused();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (GetClassInfoExW(instance, name.c_str(), &wc)) return;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hCursor = SystemCursor(IDC_ARROW);
  wc.lpszClassName = name.c_str();
  if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
  throw refused();
}

void UnbindWindow(HWND hwnd) { SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0); }

void DestroyBoundWindow(HWND& handle) {
  if (!handle) return;
  HWND hwnd = handle;
  handle = nullptr;
  UnbindWindow(hwnd);
  DestroyWindow(hwnd);
}

}  // namespace ui
