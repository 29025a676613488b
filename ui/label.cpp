/*
 * Shows text, plain or as a link, with its own painting in place of the static control's.
 * ControlMessage sends painting to Paint, which lays down the background, then the text, then the
 * focus frame. With autoSize, a new caption or DPI measures the text again through FitToText,
 * which relies on font_ being current. Mouse clicks arrive in Command and keys in ControlMessage,
 * and both end in OnClick.
 */
#include "ui/label.h"

#include <algorithm>

#include "core/wide_win32.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/image.h"

namespace ui {
namespace {

RECT WindowRectIn(HWND hwnd, HWND host) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  // The two points are the rectangle's corners, mapped in one call from screen to host
  // coordinates.
  MapWindowPoints(HWND_DESKTOP, host, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

void Label::Create(Form& form, const ControlArgs& args, const Options& options) {
  options_ = options;
  // SS_NOTIFY: the label takes its own clicks and mouse moves (link labels).
  DWORD style = SS_NOTIFY | SS_NOPREFIX | (options.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP) |
                (options.link ? WS_TABSTOP : 0);
  CreateWindowOf(form, "STATIC", style, 0, args, Layer::Graphic);
  font_ = FontFor(args);
  if (options_.autoSize) FitToText();
}

void Label::ApplyDpi() {
  Control::ApplyDpi();
  // The font is fetched again after the base class has adapted to the DPI and before FitToText
  // measures with it.
  font_ = Font();
  if (options_.autoSize) FitToText();
}

void Label::SetCaption(const std::string& caption) {
  Control::SetCaption(caption);
  if (options_.autoSize) FitToText();
  Invalidate();
}

void Label::SetFontColor(Color color) {
  options_.color = color;
  Invalidate();
}

void Label::FitToText() {
  if (!Handle()) return;
  WindowDC dc(Handle());
  Selection font(dc.Get(), font_);
  const std::wstring text = tarn::Wide(Caption());
  RECT r{0, 0, 0, 0};
  // Measured as a single line, whatever wordWrap says.
  DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_LEFT);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc.Get(), &tm);
  // An empty caption measures as no height at all; the font's height keeps the label one line
  // tall.
  int height = std::max<int>(r.bottom - r.top, tm.tmHeight);
  SetPixelSize(r.right - r.left, height);
}

void Label::PaintBackground(HDC dc) {
  RECT client{};
  GetClientRect(Handle(), &client);
  Form* form = Owner();
  HBRUSH background = form->BrushFor(BackgroundBehind());
  FillRect(dc, &client, background);
  if (!options_.transparent) return;
  // What lies beneath: the pictures of the same host created before this label.
  HWND host = GetParent(Handle());
  RECT mine = WindowRectIn(Handle(), host);
  for (Control* other : form->Controls()) {
    // Controls from here on were created later and do not count as lying beneath.
    if (other == this) break;
    auto* image = dynamic_cast<Image*>(other);
    if (!image || !image->Handle() || !image->Visible() || GetParent(image->Handle()) != host) {
      continue;
    }
    RECT theirs = WindowRectIn(image->Handle(), host);
    RECT overlap{};
    if (!IntersectRect(&overlap, &mine, &theirs)) continue;
    // From host coordinates to the picture's own. For a label at (50, 40), 100 x 20, over a
    // picture from (30, 30) to (130, 130), the overlap becomes (20, 10) to (100, 30) and the
    // picture's origin in dc is (-20, -10), so the part lands at (0, 0).
    OffsetRect(&overlap, -theirs.left, -theirs.top);
    image->PaintInto(dc, overlap, POINT{theirs.left - mine.left, theirs.top - mine.top});
  }
}

void Label::Paint(HDC dc) {
  PaintBackground(dc);
  RECT client{};
  GetClientRect(Handle(), &client);
  const std::wstring text = tarn::Wide(Caption());
  Selection font(dc, font_);
  // An opaque text background would cover the pictures just drawn.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, Enabled() ? TextColor() : GetSysColor(COLOR_GRAYTEXT));
  UINT format = DT_NOPREFIX | DT_LEFT | DT_EXPANDTABS;
  format |= options_.wordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
  // The frame stays hidden while the window's UI state hides focus cues, as it usually does until
  // the keyboard is used.
  if (GetFocus() == Handle() &&
      !(SendMessageW(Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawFocusRect(dc, &client);
  }
}

COLORREF Label::TextColor() const {
  // In high contrast the system's colours replace the label's own, so the text stays readable.
  if (!HighContrast()) return options_.color.Rgb();
  return GetSysColor(options_.link ? COLOR_HOTLIGHT : COLOR_BTNTEXT);
}

bool Label::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (PaintWhole(msg, result, [this](HDC dc) { Paint(dc); })) return true;
  switch (msg) {
    case WM_SETCURSOR:
      SetCursor(SystemCursor(options_.cursor == Cursor::Hand ? IDC_HAND : IDC_ARROW));
      // TRUE stops further handling, which could set another cursor.
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      // Only a label that wants to know: tracking the leave costs a timer while the pointer
      // rests on the label (Wine checks the pointer every 10 ms).
      if (OnMouseLeave) hover_.Moved(Handle());
      if (OnMouseMove) RunHandler(OnMouseMove);
      return false;
    case WM_MOUSELEAVE:
      hover_.Left();
      if (OnMouseLeave) RunHandler(OnMouseLeave);
      return false;
    case WM_GETDLGCODE:
      // Enter on a link opens it rather than pressing the default button.
      if (!options_.link) return false;
      result = DLGC_STATIC;
      // lParam is null when the query concerns no particular key. Only the press of Enter is
      // claimed, so Tab and Esc stay with the dialog manager.
      if (const MSG* key = reinterpret_cast<const MSG*>(lParam);
          key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) {
        result |= DLGC_WANTMESSAGE;
      }
      return true;
    case WM_KEYDOWN:
      if (options_.link && (wParam == VK_RETURN || wParam == VK_SPACE) && OnClick) {
        RunHandler(OnClick);
      }
      return false;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The focus frame has to appear or vanish.
      Invalidate();
      return false;
  }
  return false;
}

void Label::Command(WORD notification) {
  if (notification == STN_CLICKED && OnClick) RunHandler(OnClick);
}

HBRUSH Label::CtlColor(HDC dc) {
  COLORREF color = BackgroundBehind();
  SetTextColor(dc, TextColor());
  SetBkColor(dc, color);
  return Owner()->BrushFor(color);
}

}  // namespace ui
