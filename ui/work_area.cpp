/*
 * The monitors are searched for a work area overlapping the rectangle; only when none does is it
 * shifted, each axis separately, into the nearest one. Search and callback share a pair on the
 * caller's stack: rectangle in, found flag out. A failed monitor query leaves the rectangle
 * unchanged.
 */
#include "ui/work_area.h"

#include <utility>

namespace ui {

namespace {

BOOL CALLBACK FindShowingMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  auto* search = reinterpret_cast<std::pair<const RECT*, bool>*>(param);
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  RECT common = {};
  if (GetMonitorInfoW(monitor, &info) && IntersectRect(&common, search->first, &info.rcWork)) {
    search->second = true;
    // Ends the enumeration, which then itself returns FALSE, so the caller reads the flag instead.
    return FALSE;
  }
  return TRUE;
}

LONG Clamp(LONG start, LONG size, LONG areaStart, LONG areaEnd) {
  // The start edge is checked last so that it wins for an oversized span: in 0 to 1920, start 100
  // with size 2000 gives -80, then 0.
  if (start + size > areaEnd) start = areaEnd - size;
  if (start < areaStart) start = areaStart;
  return start;
}

}  // namespace

RECT MoveIntoArea(const RECT& rect, const RECT& workArea) {
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const LONG left = Clamp(rect.left, width, workArea.left, workArea.right);
  const LONG top = Clamp(rect.top, height, workArea.top, workArea.bottom);
  return RECT{left, top, left + width, top + height};
}

RECT FitToWorkArea(const RECT& rect) {
  std::pair<const RECT*, bool> search{&rect, false};
  EnumDisplayMonitors(nullptr, nullptr, FindShowingMonitor, reinterpret_cast<LPARAM>(&search));
  if (search.second) return rect;
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) return rect;
  return MoveIntoArea(rect, info.rcWork);
}

}  // namespace ui
