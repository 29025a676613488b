/*
 * Registers controls as tools of one shared tooltip window, created at the first Add and owned by
 * that control's form. Each caption is read when its control is added, so later caption changes
 * aren't picked up here.
 */
#include "ui/tooltips.h"

#include <commctrl.h>

#include "core/wide_win32.h"
#include "ui/control.h"
#include "ui/form.h"

namespace ui {

ToolTips::~ToolTips() {
  // The system destroys an owned window along with its owner, so the handle may already be dead if
  // the form went first.
  if (hwnd_ && IsWindow(hwnd_)) DestroyWindow(hwnd_);
}

void ToolTips::Add(Control& control) {
  Form* form = control.Owner();
  if (!form || !control.Handle()) return;
  if (!hwnd_) {
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, form->Handle(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    if (!hwnd_) return;
  }
  std::wstring text = tarn::Wide(control.Caption());
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  // The tooltip watches the control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = form->Handle();
  tool.uId = reinterpret_cast<UINT_PTR>(control.Handle());
  tool.lpszText = &text[0];
  SendMessageW(hwnd_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace ui
