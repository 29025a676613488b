// Sizes for the monitor's dots per inch. Every layout is written in pixels at 96 dpi (100 %);
// the window layer turns them into pixels of the monitor a window is on with Scale, so a form's
// table of positions stays as designed. The newer system functions are bound by name, so the
// programs still start where they are missing (then everything is at the system's DPI).
#pragma once
#include <windows.h>

#include <vector>

// Messages of newer Windows, which the headers offer only to programs that require it.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_GETDPISCALEDSIZE
#define WM_GETDPISCALEDSIZE 0x02E4
#endif

namespace ui {

constexpr int kDesignDpi = 96;

// value, in pixels at 96 dpi, in pixels at dpi (rounded to the nearest).
int Scale(int value, int dpi);
// The reverse, for sizes the system measured (a text's extent) compared with a layout.
int Unscale(int value, int dpi);
// A font's character height at dpi. Fonts are sized in points as Windows sizes them: the
// layouts' 11 pixels are 8 points, 16 pixels at 144 dpi; 21 pixels are 16 points.
int FontHeight(int designPixels, int dpi);

// The DPI of the system (the primary monitor's), and of the monitor a window is on.
int SystemDpi();
int WindowDpi(HWND window);
// AdjustWindowRectEx with the frame's sizes at dpi.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, int dpi);
// GetSystemMetrics at dpi (SM_CXSMICON, SM_CXDRAG, ...).
int SystemMetricForDpi(int index, int dpi);

// An icon resource at size x size pixels: the nearest larger image scaled down. Owned by the
// caller (DestroyIcon).
HICON LoadIconAtSize(HINSTANCE instance, int id, int size);

// A 32-bit picture: premultiplied BGRA rows, top row first.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<RGBQUAD> data;
};
// The header of a 32-bit DIB laid out as Pixels (top row first), for GetDIBits and
// CreateDIBSection.
BITMAPINFO Dib32Header(int width, int height);
// The bitmap's pixels as 32-bit. A picture without alpha (24-bit, or drawn with a transparent
// colour key) gets alpha 255, and 0 where it shows key (CLR_INVALID: none).
Pixels ReadPixels(HBITMAP bitmap, COLORREF key = CLR_INVALID);
// Area-averaged down or up to width x height; premultiplied, so edges keep no key colour.
Pixels Resample(const Pixels& source, int width, int height);
// A 32-bit DIB section of the pixels. With key, a picture drawn with a transparent colour:
// pixels at least half covered keep their colour (unpremultiplied), the others become key.
HBITMAP MakeBitmap(const Pixels& pixels, COLORREF key = CLR_INVALID);
// A bitmap at width x height made from the best of the sources (the smallest one at least as
// large, else the largest). Null when there is none.
HBITMAP ScaledPicture(const std::vector<HBITMAP>& sources, int width, int height,
                      COLORREF key = CLR_INVALID);

}  // namespace ui
