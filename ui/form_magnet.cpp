/*
 * Rewrites the rectangle Windows proposes in each WM_MOVING, so the window lands on a work area
 * edge while being dragged. Attach hands the object's address to the subclass, so the object has
 * to stay in place until Detach, the destructor or WM_NCDESTROY ends the link.
 */
#include "ui/form_magnet.h"

#include <commctrl.h>

#include <cstdlib>

#include "ui/dpi.h"

namespace ui {

namespace {
constexpr UINT_PTR kSubclassId = 0x3A6E;

// The shift that brings an edge pair onto the work area's edges, or 0.
LONG Shift(LONG low, LONG high, LONG workLow, LONG workHigh, int area) {
  // With work 0 to 1920 and area 15, a window at 10 to 810 shifts by -10, and one at 1110 to 1910
  // by +10.
  if (std::labs(low - workLow) <= area) return workLow - low;
  if (std::labs(high - workHigh) <= area) return workHigh - high;
  return 0;
}
}  // namespace

RECT SnapToWorkArea(RECT rect, const RECT& work, int area) {
  LONG dx = Shift(rect.left, rect.right, work.left, work.right, area);
  LONG dy = Shift(rect.top, rect.bottom, work.top, work.bottom, area);
  OffsetRect(&rect, dx, dy);
  return rect;
}

FormMagnet::~FormMagnet() { Detach(); }

void FormMagnet::Attach(HWND window, int area) {
  Detach();
  window_ = window;
  area_ = area;
  SetWindowSubclass(window_, &FormMagnet::Hook, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void FormMagnet::Detach() {
  if (window_ && IsWindow(window_)) RemoveWindowSubclass(window_, &FormMagnet::Hook, kSubclassId);
  window_ = nullptr;
}

LRESULT CALLBACK FormMagnet::Hook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                  UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<FormMagnet*>(refData);
  if (message == WM_MOVING && lParam) {
    auto* rect = reinterpret_cast<RECT*>(lParam);
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoW(MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST), &info)) {
      // The distance is the layout's, at the DPI of the window's monitor.
      *rect = SnapToWorkArea(*rect, info.rcWork, Scale(self->area_, WindowDpi(hwnd)));
      // Later subclasses see the snapped rectangle; TRUE tells the system it was changed.
      DefSubclassProc(hwnd, message, wParam, lParam);
      return TRUE;
    }
  }
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, &FormMagnet::Hook, kSubclassId);
    // Keeps a later Detach from touching a handle that Windows may have reused.
    self->window_ = nullptr;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace ui
