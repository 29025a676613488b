/*
 * Gives each control object its child window and keeps the two in step until either goes away.
 * CreateWindowOf makes the window on the form or on a container's host and subclasses it; from
 * then on SubclassProc offers messages to ControlMessage first and to the system's handling
 * second. Bounds are kept in unscaled units relative to the container, and Place turns them into
 * pixels. Detach cuts the ties, whether the object or the window goes first.
 */
#include "ui/control.h"

#include <commctrl.h>

#include "core/error.h"
#include "core/wide_win32.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/form.h"

namespace ui {
namespace {

constexpr UINT_PTR kSubclassId = 1;

std::string WindowText(HWND hwnd) {
  if (!hwnd) return std::string();
  const int length = GetWindowTextLengthW(hwnd);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // GetWindowTextLengthW may report more than there is, so the string is cut to the count really
  // copied.
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, &text[0], length + 1)));
  return tarn::Utf8(text);
}

}  // namespace

// ---- Control

Control::~Control() {
  if (!hwnd_) return;
  // Detach clears hwnd_, so the handle is kept aside. Detaching comes first because DestroyWindow
  // sends messages, and by now the derived part that would answer them is gone.
  HWND hwnd = hwnd_;
  Detach();
  DestroyWindow(hwnd);
}

void Control::Detach() {
  if (!hwnd_) return;
  RemoveWindowSubclass(hwnd_, SubclassProc, kSubclassId);
  if (form_) form_->RemoveControl(*this);
  hwnd_ = nullptr;
}

void Control::CreateWindowOf(Form& form, const char* windowClass, DWORD style, DWORD exStyle,
                             const ControlArgs& args, Layer layer) {
  // A control is created once; a second call leaves the existing window as it is.
  if (hwnd_) return;
  form_ = &form;
  container_ = args.parent;
  // A label reached with Tab (a link) keeps its place in the Tab order like any windowed one.
  graphic_ = layer == Layer::Graphic && !args.tabStop && !(style & WS_TABSTOP);
  left_ = args.left;
  top_ = args.top;
  width_ = args.width;
  height_ = args.height;
  // Holds width and height in right and bottom, not edges; ApplyDpi reads them back that way.
  designed_ = RECT{left_, top_, width_, height_};
  const FormArgs& formArgs = form.Args();
  // The choice between the control's own font and the form's is stored, so that Font() can ask for
  // it again at another DPI.
  fontFace_ = args.fontFace.empty() ? formArgs.fontFace : args.fontFace;
  fontHeight_ = args.fontHeight > 0 ? args.fontHeight : formArgs.fontHeight;
  bold_ = args.bold;
  HWND host = container_ ? container_->ChildHost() : form.Handle();
  POINT origin = container_ ? container_->ChildOrigin() : POINT{0, 0};
  // Edges scaled, not sizes, so that controls that touch at 96 dpi touch at every DPI.
  const int x0 = form.Scale(origin.x + args.left), y0 = form.Scale(origin.y + args.top);
  // With a container origin of 20, left 10 and width 30, the right edge is Scale(60). A neighbour
  // at left 40 starts at Scale(60) too, so no rounding gap opens.
  const int x1 = form.Scale(origin.x + args.left + args.width);
  const int y1 = form.Scale(origin.y + args.top + args.height);
  style |= WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE;
  if (args.tabStop) style |= WS_TABSTOP;

  // The last windowed control of the same host: new controls go just below it, so windowed
  // ones keep their creation (tab) order above every graphic one, and a later graphic one lies
  // above the earlier graphic ones.
  HWND insertAfter = HWND_TOP;
  // The loop runs on past a match, so the last windowed sibling in the list counts. With none, the
  // new control goes to the top.
  for (Control* other : form.Controls()) {
    if (!other->graphic_ && other->Handle() && GetParent(other->Handle()) == host) {
      insertAfter = other->Handle();
    }
  }
  // Registered before the window exists because the window needs the id at creation; hence the
  // removal if creation fails.
  id_ = form.AddControl(*this);
  hwnd_ = CreateWindowExW(exStyle, tarn::Wide(windowClass).c_str(),
                          tarn::Wide(args.caption).c_str(), style, x0, y0, x1 - x0, y1 - y0, host,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
                          GetModuleHandleW(nullptr), nullptr);
  if (!hwnd_) {
    form.RemoveControl(*this);
    throw tarn::AppError(std::string("Cannot create control of class ") + windowClass);
  }
  // Attached after creation, so ControlMessage sees no creation messages; WM_SETFONT below already
  // passes through it.
  SetWindowSubclass(hwnd_, SubclassProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(args)), FALSE);
  SetWindowPos(hwnd_, insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR self) {
  auto* control = reinterpret_cast<Control*>(self);
  // Once Detach has cleared hwnd_, a late message goes straight to the default handling.
  if (!control || control->hwnd_ != hwnd) return DefSubclassProc(hwnd, msg, wParam, lParam);
  // The window's last message, which also comes when the parent is destroyed. Detaching here
  // leaves hwnd_ null, so the destructor will not destroy the window again.
  if (msg == WM_NCDESTROY) {
    control->Detach();
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  LRESULT result = 0;
  bool handled = false;
  // If ControlMessage throws, handled stays false: the error box is shown, then the default
  // handling still runs. No std::exception escapes into the system's window code.
  RunHandler([&] { handled = control->ControlMessage(msg, wParam, lParam, result); });
  if (handled) return result;
  return DefSubclassProc(hwnd, msg, wParam, lParam);
}

LRESULT Control::CallDefault(UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefSubclassProc(hwnd_, msg, wParam, lParam);
}

HFONT Control::FontFor(const ControlArgs& args) {
  const FormArgs& formArgs = form_->Args();
  std::string face = args.fontFace.empty() ? formArgs.fontFace : args.fontFace;
  int height = args.fontHeight > 0 ? args.fontHeight : formArgs.fontHeight;
  return form_->GetFont(face, height, args.bold);
}

HFONT Control::Font() const { return form_ ? form_->GetFont(fontFace_, fontHeight_, bold_) : nullptr; }

void Control::SetPixelSize(int width, int height) {
  if (!hwnd_ || !form_) return;
  SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Stored back in unscaled units, so a later Place keeps the new size.
  width_ = Unscale(width, form_->Dpi());
  height_ = Unscale(height, form_->Dpi());
}

void Control::Place() {
  if (!hwnd_ || !form_) return;
  POINT origin = container_ ? container_->ChildOrigin() : POINT{0, 0};
  const int x0 = form_->Scale(origin.x + left_), y0 = form_->Scale(origin.y + top_);
  const int x1 = form_->Scale(origin.x + left_ + width_);
  const int y1 = form_->Scale(origin.y + top_ + height_);
  SetWindowPos(hwnd_, nullptr, x0, y0, x1 - x0, y1 - y0, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::ApplyDpi() {
  if (!hwnd_) return;
  // Starts from the designed bounds rather than the current ones, so rounding does not build up
  // over several DPI changes. Bounds set since by SetBounds or SetPixelSize are replaced.
  left_ = designed_.left;
  top_ = designed_.top;
  width_ = designed_.right;
  height_ = designed_.bottom;
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  Place();
}

COLORREF Control::BackgroundBehind() const {
  // Climbs outward: a container that does not override ChildBackground asks what lies behind
  // itself, until one answers or the form's colour is reached.
  if (container_) return container_->ChildBackground();
  return form_ ? form_->BackgroundColor() : GetSysColor(COLOR_BTNFACE);
}

std::string Control::Caption() const { return WindowText(hwnd_); }

void Control::SetLabel(Control& label) {
  label_ = &label;
  // The label goes directly above this control in the z-order, where accessibility tools look for
  // a control's name. From the order A, edit, label, before is A and the result is A, label, edit.
  HWND before = hwnd_ ? GetWindow(hwnd_, GW_HWNDPREV) : nullptr;
  if (label.hwnd_ && label.hwnd_ != before) {
    SetWindowPos(label.hwnd_, before ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
}

void Control::SetCaption(const std::string& caption) {
  if (hwnd_) SetWindowTextW(hwnd_, tarn::Wide(caption).c_str());
}

bool Control::Enabled() const { return hwnd_ && IsWindowEnabled(hwnd_); }

void Control::SetEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled ? TRUE : FALSE);
}

bool Control::Visible() const {
  // Reads the control's own style bit; IsWindowVisible would also say no while a parent is hidden.
  return hwnd_ && (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::SetFocus() {
  if (hwnd_) ::SetFocus(hwnd_);
}

void Control::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  Place();
}

void Control::Invalidate() {
  if (hwnd_) InvalidateRect(hwnd_, nullptr, TRUE);
}

HWND Control::ChildHost() const { return form_ ? form_->Handle() : nullptr; }

POINT Control::ChildOrigin() const { return POINT{0, 0}; }

COLORREF Control::ChildBackground() const { return BackgroundBehind(); }

// ---- HoverTracking

bool HoverTracking::Moved(HWND window) {
  // True only for the move that begins a hover. TME_LEAVE asks for a single WM_MOUSELEAVE, and if
  // the request fails over_ stays false, so the next move tries again.
  if (over_) return false;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
  over_ = TrackMouseEvent(&track) != FALSE;
  return over_;
}

}  // namespace ui
