// Keeping a saved window position reachable when the monitors have changed since it was saved.
#pragma once
#include <windows.h>

namespace ui {

// The rectangle unchanged when it shares a pixel with some monitor's work area, even a partly
// visible one; otherwise moved, keeping its size, into the work area of the monitor nearest to
// it (a second monitor unplugged, a lower resolution).
RECT FitToWorkArea(const RECT& rect);

// The rectangle moved as little as possible to lie inside workArea; one larger than the area
// keeps its left or top edge on the area's.
RECT MoveIntoArea(const RECT& rect, const RECT& workArea);

}  // namespace ui
