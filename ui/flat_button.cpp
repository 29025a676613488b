#include "ui/flat_button.h"

#include <commctrl.h>

#include <vector>

namespace ui {
namespace {

// Memory DC with a bitmap selected into it, restored before the DC goes.
class SelectedBitmap {
 public:
  SelectedBitmap(HDC compatible, HBITMAP bitmap)
      : dc_(CreateCompatibleDC(compatible)), old_(SelectObject(dc_, bitmap)) {}
  ~SelectedBitmap() {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

// The classic look of a disabled glyph: the glyph's darker pixels as a shape, once in white one
// pixel down and right, then in grey over it. One pixel larger than the glyph both ways.
HBITMAP MakeDisabledGlyph(HBITMAP glyph, SIZE size) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<RGBQUAD> source(static_cast<size_t>(size.cx) * size.cy);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, glyph, 0, size.cy, source.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  if (rows != size.cy) return nullptr;

  const int width = size.cx + 1, height = size.cy + 1;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  void* bits = nullptr;
  HBITMAP result = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!result || !bits) return result;
  auto* out = static_cast<RGBQUAD*>(bits);
  const RGBQUAD key{GetBValue(kGlyphKey), GetGValue(kGlyphKey), GetRValue(kGlyphKey), 0};
  const RGBQUAD light{255, 255, 255, 0};
  const RGBQUAD shadow{128, 128, 128, 0};
  for (int i = 0; i < width * height; ++i) out[i] = key;
  auto inShape = [&](int x, int y) {
    const RGBQUAD& p = source[static_cast<size_t>(y) * size.cx + x];
    const bool isKey = p.rgbRed == key.rgbRed && p.rgbGreen == key.rgbGreen &&
                       p.rgbBlue == key.rgbBlue;
    return !isKey && p.rgbRed + p.rgbGreen + p.rgbBlue < 3 * 192;
  };
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (inShape(x, y)) out[(y + 1) * width + x + 1] = light;
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (inShape(x, y)) out[y * width + x] = shadow;
  GdiFlush();
  return result;
}

}  // namespace

FlatButton::FlatButton(HWND parent, const FlatButtonArgs& args)
    : id_(args.id), glyph_(args.glyph), glyphSize_(BitmapSize(args.glyph)) {
  disabledGlyph_ = MakeDisabledGlyph(glyph_, glyphSize_);
  hwnd_ = CreateWindowExA(0, "BUTTON", args.name.c_str(),
                          WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, args.left, args.top,
                          args.width, args.height, parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(args.id)),
                          GetModuleHandleA(nullptr), nullptr);
  if (hwnd_) SetWindowSubclass(hwnd_, SubclassProc, 0, reinterpret_cast<DWORD_PTR>(this));
}

FlatButton::~FlatButton() {
  if (hwnd_) {
    RemoveWindowSubclass(hwnd_, SubclassProc, 0);
    DestroyWindow(hwnd_);
  }
  if (disabledGlyph_) DeleteObject(disabledGlyph_);
}

void FlatButton::SetEnabled(bool enabled) {
  if (hwnd_ && (IsWindowEnabled(hwnd_) != FALSE) != enabled) EnableWindow(hwnd_, enabled);
}

bool FlatButton::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

LRESULT CALLBACK FlatButton::SubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          UINT_PTR, DWORD_PTR refData) {
  auto* self = reinterpret_cast<FlatButton*>(refData);
  if (!self || self->hwnd_ != hwnd) return DefSubclassProc(hwnd, message, wParam, lParam);
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT FlatButton::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      Paint(dc);
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_MOUSEMOVE:
      if (!hot_) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        SetHot(true);
      }
      break;
    case WM_MOUSELEAVE:
      SetHot(false);
      break;
    case WM_ENABLE:
      if (!wParam) hot_ = false;
      break;
    default:
      break;
  }
  const LRESULT result = DefSubclassProc(hwnd_, message, wParam, lParam);
  // The button's own state changes draw through the owner, which leaves them to us.
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case WM_ENABLE:
    case BM_SETSTATE:
      InvalidateRect(hwnd_, nullptr, FALSE);
      break;
    default:
      break;
  }
  return result;
}

void FlatButton::SetHot(bool hot) {
  if (hot_ == hot) return;
  hot_ = hot;
  InvalidateRect(hwnd_, nullptr, FALSE);
}

void FlatButton::Paint(HDC target) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  const int width = rc.right, height = rc.bottom;
  if (width <= 0 || height <= 0) return;

  // Drawn off-screen first, so the background and the glyph never flicker apart.
  HBITMAP buffer = CreateCompatibleBitmap(target, width, height);
  if (!buffer) return;
  {
    SelectedBitmap canvas(target, buffer);
    HDC dc = canvas.Dc();

    HWND parent = GetParent(hwnd_);
    POINT origin{0, 0};
    MapWindowPoints(hwnd_, parent, &origin, 1);
    POINT old;
    SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);

    const bool enabled = IsWindowEnabled(hwnd_) != FALSE;
    const bool pushed = enabled && (SendMessageA(hwnd_, BM_GETSTATE, 0, 0) & BST_PUSHED);
    if (enabled && (hot_ || pushed)) {
      RECT edge = rc;
      DrawEdge(dc, &edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    }

    HBITMAP picture = enabled ? glyph_ : disabledGlyph_;
    if (picture) {
      const SIZE size = enabled ? glyphSize_ : SIZE{glyphSize_.cx + 1, glyphSize_.cy + 1};
      const int shift = pushed ? 1 : 0;
      const int x = (width - glyphSize_.cx) / 2 + shift;
      const int y = (height - glyphSize_.cy) / 2 + shift;
      SelectedBitmap source(target, picture);
      TransparentBlt(dc, x, y, size.cx, size.cy, source.Dc(), 0, 0, size.cx, size.cy, kGlyphKey);
    }
    BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  }
  DeleteObject(buffer);
}

}  // namespace ui
