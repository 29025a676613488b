// The form's window procedure: each message unpacked into the event it stands for, or
// handed to the control it concerns.
#include "ui/form.h"

#include <windowsx.h>

#include "ui/application.h"
#include "ui/button.h"
#include "ui/control.h"
#include "ui/dpi.h"
#include "ui/window_class.h"

namespace ui {
namespace {

MouseButton ButtonOf(UINT msg) {
  switch (msg) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return MouseButton::Right;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return MouseButton::Middle;
    default:
      return MouseButton::Left;
  }
}

}  // namespace

// True means the message is finished with: IsDialogMessageW translates and dispatches what it
// accepts, so dispatching it again would deliver it twice.
bool Form::PreTranslate(MSG& msg) {
  if (!hwnd_) return false;
  // The menu key opens the focused control's context menu as Shift+F10 does. Wine's windows
  // leave the key alone, so the form opens it, once, on the key's release.
  if (msg.wParam == VK_APPS && (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)) {
    // The -1 is the mark by which ContextMenu recognises a request from the keyboard.
    if (msg.message == WM_KEYUP)
      SendMessageW(msg.hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(msg.hwnd), -1);
    // The press is swallowed along with the release, so a window that does act on the key cannot
    // open a second menu.
    return true;
  }
  return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

LRESULT CALLBACK Form::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Form* self = BoundObject(hwnd, msg, lParam, &Form::hwnd_);
  // Messages that arrive while no object is bound to the handle get default handling.
  if (!self) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    if (Application* app = Application::Current()) app->UpdateTaskbarEntry();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  return self->Message(msg, wParam, lParam);
}

LRESULT Form::Message(UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto dc = reinterpret_cast<HDC>(wParam);
  // The macros sign-extend, which matters for negative coordinates: a captured mouse left of the
  // client area, or a monitor left of the primary one. Both values mean something only in the
  // cases that use them.
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_COMMAND:
      Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
      if (HBRUSH brush = ControlColor(dc, reinterpret_cast<HWND>(lParam), msg)) {
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      LRESULT result = 0;
      if (Control* control = ControlOf(header->hwndFrom)) {
        if (control->Notify(*header, result)) return result;
      }
      break;
    }
    case WM_SIZE:
      // Minimizing reports a client area of 0 x 0, which would overwrite the layout size. The
      // stored size is in layout pixels: 600 device pixels at 144 dpi become 400.
      if (args_.border == BorderStyle::Sizeable && wParam != SIZE_MINIMIZED) {
        clientWidth_ = Unscale(LOWORD(lParam), dpi_);
        clientHeight_ = Unscale(HIWORD(lParam), dpi_);
        RunHandler([this] { FormResize(); });
      }
      break;
    case WM_DRAWITEM:
      if (DrawControl(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
      break;
    case WM_CONTEXTMENU:
      if (ContextMenu(reinterpret_cast<HWND>(wParam), lParam)) return 0;
      break;
    case WM_ERASEBKGND:
      EraseBackground(dc);
      // Nonzero reports the background as erased, so WM_PAINT does not ask for it again.
      return 1;
    case WM_PAINT:
      Paint();
      return 0;
    case WM_PRINTCLIENT:
      RunHandler([&] { FormPrintClient(dc); });
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      RunHandler([&] { FormMouseDown(ButtonOf(msg), x, y); });
      return 0;
    case WM_MOUSEMOVE:
      RunHandler([&] { FormMouseMove(x, y); });
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      RunHandler([&] { FormMouseUp(ButtonOf(msg), x, y); });
      return 0;
    case WM_CAPTURECHANGED:
      // lParam is the window gaining the capture; when that is the form itself, nothing is lost.
      if (reinterpret_cast<HWND>(lParam) != hwnd_) RunHandler([this] { FormCaptureLost(); });
      break;
    case WM_ACTIVATE:
      // The default handling would put the focus on the form itself, so it is skipped once a child
      // has received it.
      if (KeepFocusOnActivation(LOWORD(wParam), HIWORD(wParam) != 0)) return 0;
      break;
    case WM_SYSCOMMAND:
      if (SystemCommand(wParam)) return 0;
      break;
    case WM_ENDSESSION:
      // wParam is zero when the session is not ending after all.
      if (wParam) RunHandler([this] { FormEndSession(); });
      return 0;
    case WM_NEXTDLGCTL: {
      // A multi-line edit box keeps Tab from the dialog manager and asks its window for the
      // next stop instead, as a dialog's own procedure would give it; unanswered, Tab would
      // never leave the box.
      HWND next = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(hwnd_, GetFocus(), wParam != 0);
      if (next) SetFocus(next);
      return 0;
    }
    case DM_GETDEFID:
      if (defaultButton_ && defaultButton_->Handle()) {
        // The dialog manager asks for this to learn which button Enter presses. With 0 it falls
        // back to IDOK, which Command receives.
        return MAKELRESULT(defaultButton_->Id(), DC_HASDEFID);
      }
      return 0;
    case WM_GETDPISCALEDSIZE:
      // Exactly the layout at the new DPI, not the frame stretched by the ratio.
      *reinterpret_cast<SIZE*>(lParam) = OuterSize(static_cast<int>(wParam));
      return TRUE;
    case WM_DPICHANGED:
      ChangeDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // The colours, or the high-contrast theme that chooses them, may have changed.
      brushes_.clear();
      RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
      break;
  }
  return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// A known control gets its notification first, and nothing else happens. The rest deals with
// Enter, Esc and commands that come without a window.
void Form::Command(WORD id, WORD notification, HWND from) {
  if (Control* control = ControlOf(from)) {
    control->Command(notification);
    return;
  }
  // Enter and Esc as IsDialogMessage reports them when no control sent them.
  if (!from || notification == BN_CLICKED) {
    if (id == IDOK && defaultButton_) {
      // A disabled default button still uses up Enter, so the key does not reach FormCommand.
      if (defaultButton_->Enabled()) defaultButton_->Click();
      return;
    }
    if (id == IDCANCEL) {
      // Esc closes a form without a cancel button; with a disabled one it does nothing.
      if (!cancelButton_) {
        Close();
      } else if (cancelButton_->Enabled()) {
        cancelButton_->Click();
      }
      return;
    }
  }
  // Without a default button, IDOK from Enter arrives here too.
  if (!from) RunHandler([&] { FormCommand(id); });
}

bool Form::DrawControl(const DRAWITEMSTRUCT* item) {
  Control* control = item ? ControlOf(item->hwndItem) : nullptr;
  return control && control->DrawItem(*item);
}

bool Form::ContextMenu(HWND target, LPARAM at) {
  const bool fromKeyboard = at == -1;
  if (Control* control = ControlOf(target)) {
    POINT screen{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    if (fromKeyboard) {  // the control's centre
      RECT r{};
      GetWindowRect(control->Handle(), &r);
      // Edges 100 to 180 and 40 to 60 give the point (140, 50).
      screen = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    control->ContextMenu(screen);
    return true;
  }
  // A right click on the form itself goes on to the default handling; only the keyboard raises
  // FormContextMenu, at the window's top left corner.
  if (target != hwnd_ || !fromKeyboard) return false;
  RECT r{};
  GetWindowRect(hwnd_, &r);
  RunHandler([&] { FormContextMenu(POINT{r.left, r.top}); });
  return true;
}

void Form::EraseBackground(HDC dc) {
  RECT r{};
  GetClientRect(hwnd_, &r);
  FillRect(dc, &r, BackgroundBrush());
}

void Form::Paint() {
  // BeginPaint validates the update region. Without it Windows would keep sending WM_PAINT, even
  // if the handler draws nothing.
  PaintDC dc(hwnd_);
  RunHandler([&] { FormPaint(dc.Get()); });
}

// Remembers the focused child on deactivation and gives it the focus back on activation. True
// means the focus was set here.
bool Form::KeepFocusOnActivation(WORD state, bool minimized) {
  if (state == WA_INACTIVE) {
    HWND focus = GetFocus();
    // If the focus is not on a child, the one remembered earlier stays.
    if (focus && IsChild(hwnd_, focus)) focusBeforeDeactivate_ = focus;
    return false;
  }
  if (minimized) return false;
  HWND target = focusBeforeDeactivate_;
  // The remembered window may have been destroyed, hidden or disabled in the meantime; the first
  // tab stop then takes its place.
  if (!target || !IsWindow(target) || !IsChild(hwnd_, target) || !IsWindowVisible(target) ||
      !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
  }
  if (!target) return false;
  SetFocus(target);
  return true;
}

bool Form::SystemCommand(WPARAM command) {
  // The system uses the low four bits of the command itself, so 0xF022 has to be masked to 0xF020
  // to match SC_MINIMIZE.
  if ((command & 0xFFF0) != SC_MINIMIZE) return false;
  Application* app = Application::Current();
  // Only the main form minimizes through the application; other forms keep the default behaviour.
  if (!app || app->MainForm() != this) return false;
  app->Minimize();
  return true;
}

HBRUSH Form::ControlColor(HDC dc, HWND hwnd, UINT msg) {
  Control* control = ControlOf(hwnd);
  if (control) {
    if (HBRUSH brush = control->CtlColor(dc)) return brush;
  }
  // Null leads to the default edit colours. A read-only or disabled edit box sends
  // WM_CTLCOLORSTATIC instead and so takes the background behind it.
  if (msg == WM_CTLCOLOREDIT) return nullptr;
  COLORREF color = control ? control->BackgroundBehind() : BackgroundColor();
  // Text is drawn on the DC's background colour, which has to match the brush or the letters would
  // sit in boxes of another shade.
  SetBkColor(dc, color);
  return BrushFor(color);
}

}  // namespace ui
