// Owners of GDI and USER handles, and colours that may follow the system's scheme.
#pragma once
#include <windows.h>

#include "core/unique_resource.h"

namespace ui {

// A GDI object (HFONT, HBITMAP, HBRUSH, HRGN) freed with DeleteObject. Release() hands it to
// the system (SetWindowRgn takes the region).
template <typename H>
using GdiObject = tarn::UniqueResource<H, &DeleteObject>;

using Font = GdiObject<HFONT>;
using Bitmap = GdiObject<HBITMAP>;
using Brush = GdiObject<HBRUSH>;
using Region = GdiObject<HRGN>;

// A cursor or icon of the system (IDC_ARROW, IDI_APPLICATION: numbers in MAKEINTRESOURCE's form,
// which follows the UNICODE setting) through the wide functions, whatever that setting.
inline HCURSOR SystemCursor(const void* id) {
  return LoadCursorW(nullptr, static_cast<LPCWSTR>(id));
}
inline HICON SystemIcon(const void* id) { return LoadIconW(nullptr, static_cast<LPCWSTR>(id)); }

// An icon from CreateIcon*/LoadImage (not a shared one): freed with DestroyIcon.
using Icon = tarn::UniqueResource<HICON, &DestroyIcon>;

// GetDC/ReleaseDC.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint/EndPaint.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintDC() { EndPaint(window_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// CreateCompatibleDC/DeleteDC.
class MemoryDC : public tarn::UniqueResource<HDC, &DeleteDC> {
 public:
  explicit MemoryDC(HDC like) : UniqueResource(CreateCompatibleDC(like)) {}
};

// Selects an object into a DC for the scope and puts the previous one back.
class Selection {
 public:
  Selection(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~Selection() {
    if (previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
  }
  Selection(const Selection&) = delete;
  Selection& operator=(const Selection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A fixed colour or one of the system's colours (COLOR_BTNFACE, COLOR_HIGHLIGHT, ...), looked
// up when used so that a change of the colour scheme is followed.
class Color {
 public:
  constexpr Color() = default;
  constexpr explicit Color(COLORREF rgb) : value_(rgb), system_(false) {}
  static constexpr Color System(int index) { return Color(index, true); }

  COLORREF Rgb() const { return system_ ? GetSysColor(static_cast<int>(value_)) : value_; }

 private:
  constexpr Color(int index, bool) : value_(static_cast<COLORREF>(index)), system_(true) {}
  COLORREF value_ = COLOR_BTNFACE;
  bool system_ = true;
};

}  // namespace ui
