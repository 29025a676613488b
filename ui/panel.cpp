#include "ui/panel.h"

#include "ui/application.h"
#include "ui/form.h"
#include "ui/window_class.h"

namespace ui {
namespace {

constexpr char kPanelClass[] = "TarnPanel";

}  // namespace

// ---- Bevel

void Bevel::Create(Form& form, const ControlArgs& args) {
  CreateWindowOf(form, "STATIC", SS_ETCHEDHORZ, 0, args, Layer::Graphic);
}

// ---- Panel

void Panel::Create(Form& form, const ControlArgs& args) {
  // The class only names the kind: the panel's messages are handled by ControlMessage.
  RegisterWindowClass(kPanelClass, DefWindowProcW);
  CreateWindowOf(form, kPanelClass, WS_GROUP, 0, args, Layer::Windowed);
  Invalidate();
}

COLORREF Panel::ChildBackground() const {
  return HighContrast() ? GetSysColor(COLOR_BTNFACE) : kColor;
}

bool Panel::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT r{};
      GetClientRect(Handle(), &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, Owner()->BrushFor(ChildBackground()));
      result = 1;
      return true;
    }
    case WM_PAINT: {
      PaintDC dc(Handle());
      RECT r{};
      GetClientRect(Handle(), &r);
      DrawEdge(dc.Get(), &r, BDR_SUNKENOUTER, BF_RECT);
      result = 0;
      return true;
    }
    // What the hosted controls tell their parent belongs to the form. A context menu is
    // passed on as it came: the system would name the panel instead of the control.
    case WM_CONTEXTMENU:
    case WM_COMMAND:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
    case WM_NOTIFY:
      if (HWND form = Owner() ? Owner()->Handle() : nullptr) {
        result = SendMessageW(form, msg, wParam, lParam);
        return true;
      }
      return false;
    default:
      return false;
  }
}

}  // namespace ui
