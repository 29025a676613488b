// Checks of a form laid out at the DPI of the prefix the test runs in (LogPixels, told to the
// test as TARN_DPI by scripts/wine-run-dpi; 96 without it).
#pragma once
#include <windows.h>

#include <string>

namespace tarn::test {

int ExpectedDpi();
// value at 96 dpi, at dpi.
int ScaledFor(int value, int dpi);
// The client area is width x height (at 96 dpi) scaled to dpi, within a pixel.
void ExpectClientArea(HWND form, int width, int height, int dpi, const char* name);
// Every text of every control of the form fits in the control, measured here with the
// control's own font: single lines across, wrapped ones down, beside a check box's mark.
void ExpectTextsFit(HWND form, const char* name);
// With TARN_SCREENSHOT_DIR set, the window as the screen shows it, as <name>.bmp there.
void ScreenshotOf(HWND window, const std::string& name);

}  // namespace tarn::test
