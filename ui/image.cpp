#include "ui/image.h"

#include "ui/application.h"
#include "ui/form.h"

namespace ui {
namespace {

// An icon's own size; fallback when the system cannot tell.
SIZE IconSize(HICON icon, SIZE fallback) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return fallback;
  // GetIconInfo hands over copies of the icon's bitmaps.
  const Bitmap color(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  if (!GetObjectW(color ? color.Get() : mask.Get(), sizeof bm, &bm)) return fallback;
  // Without colour bitmap the mask holds the AND and XOR halves one above the other.
  return SIZE{bm.bmWidth, color ? bm.bmHeight : bm.bmHeight / 2};
}

}  // namespace

void Image::Create(Form& form, const ControlArgs& args, const Options& options) {
  options_ = options;
  // Without SS_NOTIFY a static lets mouse presses through to the window beneath it.
  DWORD style = SS_OWNERDRAW | (options.background ? 0 : SS_NOTIFY);
  CreateWindowOf(form, "STATIC", style, 0, args, Layer::Graphic);
}

void Image::SetBitmap(HBITMAP bitmap) {
  BITMAP info{};
  const bool known = bitmap && GetObjectW(bitmap, sizeof info, &info);
  SetPicture(bitmap, nullptr, known ? SIZE{info.bmWidth, info.bmHeight} : SIZE{0, 0});
}

void Image::SetIcon(HICON icon) {
  SetPicture(nullptr, icon, icon ? IconSize(icon, SIZE{0, 0}) : SIZE{0, 0});
}

void Image::SetPicture(HBITMAP bitmap, HICON icon, SIZE size) {
  bitmap_ = bitmap;
  icon_ = icon;
  filled_ = false;
  if (options_.autoSize && size.cx > 0 && Handle()) SetPixelSize(size.cx, size.cy);
  Invalidate();
}

void Image::SetFill(Color color) {
  fill_ = color;
  filled_ = true;
  bitmap_ = nullptr;
  icon_ = nullptr;
  Invalidate();
}

void Image::PaintInto(HDC dc, const RECT& rect, POINT dcOrigin) const {
  RECT client{};
  GetClientRect(Handle(), &client);
  int saved = SaveDC(dc);
  // Only the part asked for, at its place in dc.
  IntersectClipRect(dc, dcOrigin.x + rect.left, dcOrigin.y + rect.top, dcOrigin.x + rect.right,
                    dcOrigin.y + rect.bottom);
  int w = client.right, h = client.bottom;
  // In high contrast a plain colour or a bitmap (the forms' backgrounds and bands) gives way to
  // the system's face colour; icons stay.
  const bool plain = HighContrast() && (filled_ || bitmap_);
  if (filled_ || plain) {
    RECT area{dcOrigin.x, dcOrigin.y, dcOrigin.x + w, dcOrigin.y + h};
    Brush brush(CreateSolidBrush(plain ? GetSysColor(COLOR_BTNFACE) : fill_.Rgb()));
    FillRect(dc, &area, brush.Get());
  } else if (bitmap_) {
    BITMAP info{};
    GetObjectW(bitmap_, sizeof info, &info);
    MemoryDC source(dc);
    Selection selected(source.Get(), bitmap_);
    if (options_.mode == ImageMode::Stretch) {
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, dcOrigin.x, dcOrigin.y, w, h, source.Get(), 0, 0, info.bmWidth,
                 info.bmHeight, SRCCOPY);
    } else {
      BitBlt(dc, dcOrigin.x + (w - info.bmWidth) / 2, dcOrigin.y + (h - info.bmHeight) / 2,
             info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
    }
  } else if (icon_) {
    if (options_.mode == ImageMode::Stretch) {
      DrawIconEx(dc, dcOrigin.x, dcOrigin.y, icon_, w, h, 0, nullptr, DI_NORMAL);
    } else {
      const SIZE size =
          IconSize(icon_, SIZE{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)});
      DrawIconEx(dc, dcOrigin.x + (w - size.cx) / 2, dcOrigin.y + (h - size.cy) / 2, icon_,
                 size.cx, size.cy, 0, nullptr, DI_NORMAL);
    }
  }
  RestoreDC(dc, saved);
}

bool Image::DrawItem(const DRAWITEMSTRUCT& item) {
  RECT client{};
  GetClientRect(Handle(), &client);
  FillRect(item.hDC, &client, Owner()->BrushFor(BackgroundBehind()));
  PaintInto(item.hDC, client, POINT{0, 0});
  return true;
}

void Image::Command(WORD notification) {
  if (notification == STN_CLICKED && OnClick) RunHandler(OnClick);
}

}  // namespace ui
