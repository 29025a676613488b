/*
 * Draws an owner-drawn BUTTON as a picture on its form's background. Create stores the source
 * pictures, makes the window and lets PrepareGlyph choose or scale one for the form's DPI and
 * derive its disabled look; ApplyDpi repeats that when the DPI changes. ControlMessage feeds
 * pointer and button messages to the hover state or the default procedure and asks for a repaint,
 * and Paint reads the enabled, pushed and hover state afresh each time. Clicks arrive through
 * Command.
 */
#include "ui/flat_button.h"

#include <vector>

#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/form.h"

namespace ui {
namespace {

// A null or unreadable bitmap gives 0 x 0, which the callers take as no picture.
SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return {0, 0};
  return {info.bmWidth, info.bmHeight};
}

// The classic look of a disabled glyph: the glyph's darker pixels as a shape, once in white one
// pixel down and right, then in grey over it. One pixel larger than the glyph both ways.
HBITMAP MakeDisabledGlyph(HBITMAP glyph, SIZE size) {
  if (size.cx <= 0 || size.cy <= 0) return nullptr;
  BITMAPINFO info = Dib32Header(size.cx, size.cy);
  std::vector<RGBQUAD> source(static_cast<size_t>(size.cx) * size.cy);
  int rows = 0;
  {
    WindowDC screen(nullptr);
    rows = GetDIBits(screen.Get(), glyph, 0, size.cy, source.data(), &info, DIB_RGB_COLORS);
  }
  if (rows != size.cy) return nullptr;

  const int width = size.cx + 1, height = size.cy + 1;
  const BITMAPINFO target = Dib32Header(width, height);
  void* bits = nullptr;
  HBITMAP result = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!result || !bits) return result;
  auto* out = static_cast<RGBQUAD*>(bits);
  const RGBQUAD key{GetBValue(kGlyphKey), GetGValue(kGlyphKey), GetRValue(kGlyphKey), 0};
  const RGBQUAD light{255, 255, 255, 0};
  const RGBQUAD shadow{128, 128, 128, 0};
  // What neither pass below touches stays in the key colour, so Paint leaves it out.
  for (int i = 0; i < width * height; ++i) out[i] = key;
  auto inShape = [&](int x, int y) {
    const RGBQUAD& p = source[static_cast<size_t>(y) * size.cx + x];
    const bool isKey =
        p.rgbRed == key.rgbRed && p.rgbGreen == key.rgbGreen && p.rgbBlue == key.rgbBlue;
    // Darker means an average channel below 192: grey 128 sums to 384 and belongs to the shape,
    // grey 200 sums to 600, over the limit of 576, and does not.
    return !isKey && p.rgbRed + p.rgbGreen + p.rgbBlue < 3 * 192;
  };
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (inShape(x, y)) out[(y + 1) * width + x + 1] = light;
  // Grey goes on last: where both fall on one pixel the shape covers its highlight, and white
  // shows only along lower right edges.
  for (int y = 0; y < size.cy; ++y)
    for (int x = 0; x < size.cx; ++x)
      if (inShape(x, y)) out[y * width + x] = shadow;
  GdiFlush();
  return result;
}

}  // namespace

void FlatButton::Create(Form& form, const ControlArgs& args, HBITMAP glyph) {
  Create(form, args, std::vector<HBITMAP>{glyph});
}

void FlatButton::Create(Form& form, const ControlArgs& args, std::vector<HBITMAP> glyphs) {
  sources_ = std::move(glyphs);
  CreateWindowOf(form, "BUTTON", BS_OWNERDRAW, 0, args, Layer::Windowed);
  PrepareGlyph();
}

void FlatButton::ApplyDpi() {
  Control::ApplyDpi();
  PrepareGlyph();
  Invalidate();
}

void FlatButton::PrepareGlyph() {
  // glyph_ may point at the bitmap scaledGlyph_ owns, so it is cleared before that bitmap is
  // released.
  glyph_ = nullptr;
  scaledGlyph_.Reset();
  // The designed size is the smallest picture's.
  SIZE design{0, 0};
  for (HBITMAP source : sources_) {
    const SIZE size = BitmapSize(source);
    if (size.cx > 0 && (design.cx == 0 || size.cx < design.cx)) design = size;
  }
  if (design.cx > 0 && Owner()) {
    // A smallest glyph of 16 x 16 on a form at 144 dpi is wanted at 24 x 24; a source of just that
    // size is used as it is, without resampling.
    const SIZE wanted{Owner()->Scale(design.cx), Owner()->Scale(design.cy)};
    for (HBITMAP source : sources_) {
      const SIZE size = BitmapSize(source);
      if (size.cx == wanted.cx && size.cy == wanted.cy) glyph_ = source;
    }
    if (!glyph_) {
      scaledGlyph_.Reset(ScaledPicture(sources_, wanted.cx, wanted.cy, kGlyphKey));
      glyph_ = scaledGlyph_.Get();
    }
  }
  glyphSize_ = BitmapSize(glyph_);
  // Made from the scaled picture, so the highlight stays one device pixel off at any DPI.
  disabledGlyph_.Reset(MakeDisabledGlyph(glyph_, glyphSize_));
}

void FlatButton::Command(WORD notification) {
  if (notification == BN_CLICKED && OnClick) RunHandler(OnClick);
}

bool FlatButton::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (PaintWhole(msg, result, [this](HDC dc) { Paint(dc); })) return true;
  switch (msg) {
    case WM_PRINTCLIENT:
      Paint(reinterpret_cast<HDC>(wParam));
      result = 0;
      return true;
    case WM_MOUSEMOVE:
      if (hover_.Moved(Handle())) Invalidate();
      return false;
    case WM_MOUSELEAVE:
      if (hover_.Left()) Invalidate();
      return false;
    case WM_LBUTTONDBLCLK:
      // An owner-drawn BUTTON would only notify BN_DOUBLECLICKED; a second quick click is a
      // press like the first.
      result = CallDefault(WM_LBUTTONDOWN, wParam, lParam);
      Invalidate();
      return true;
    case WM_ENABLE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CAPTURECHANGED:
    case BM_SETSTATE:
      // The button's own state changes are drawn through the owner, which leaves them to us.
      if (msg == WM_ENABLE && !wParam) hover_.Left();
      // The default procedure runs first, so the repaint asked for below finds the new enabled or
      // pushed state.
      result = CallDefault(msg, wParam, lParam);
      Invalidate();
      return true;
    default:
      return false;
  }
}

void FlatButton::Paint(HDC target) {
  RECT rc;
  GetClientRect(Handle(), &rc);
  const int width = rc.right, height = rc.bottom;
  if (width <= 0 || height <= 0) return;

  // Drawn off-screen first, so the background and the glyph never flicker apart.
  Bitmap buffer(CreateCompatibleBitmap(target, width, height));
  if (!buffer) return;
  MemoryDC canvas(target);
  Selection intoCanvas(canvas.Get(), buffer.Get());
  HDC dc = canvas.Get();

  HWND parent = GetParent(Handle());
  POINT origin{0, 0};
  // The form paints in its own client coordinates. For a button at (40, 10) the viewport origin
  // becomes (-40, -10), so the form's pixel there lands on the buffer's (0, 0); the old origin is
  // put back before the button draws its own parts.
  MapWindowPoints(Handle(), parent, &origin, 1);
  POINT old;
  SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
  SendMessageW(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);

  const bool enabled = IsWindowEnabled(Handle()) != FALSE;
  const bool pushed = enabled && (SendMessageW(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED);
  if (enabled && (hover_.Over() || pushed)) {
    RECT edge = rc;
    DrawEdge(dc, &edge, pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  }

  HBITMAP picture = enabled ? glyph_ : disabledGlyph_.Get();
  if (picture) {
    // The disabled picture is one pixel larger each way but is placed by the normal size, so the
    // glyph does not jump when the button is enabled or disabled.
    const SIZE size = enabled ? glyphSize_ : SIZE{glyphSize_.cx + 1, glyphSize_.cy + 1};
    const int shift = pushed ? 1 : 0;
    const int x = (width - glyphSize_.cx) / 2 + shift;
    const int y = (height - glyphSize_.cy) / 2 + shift;
    MemoryDC source(target);
    Selection intoSource(source.Get(), picture);
    // gdi32's own entry: msimg32's TransparentBlt only forwards to it.
    GdiTransparentBlt(dc, x, y, size.cx, size.cy, source.Get(), 0, 0, size.cx, size.cy,
                      kGlyphKey);
  }
  BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
}

}  // namespace ui
