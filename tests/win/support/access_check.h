// What a keyboard user and a screen reader meet: the name announced for a window, and a key
// pressed as the message loop sees it. Tests that use it link oleacc, ole32 and oleaut32.
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <string>

#include "core/wide_win32.h"
#include "ui/application.h"

namespace tarn::test {

// The name a screen reader announces for the window's object: OBJID_CLIENT for a control,
// OBJID_WINDOW for a form's title. "<no object>" when there is none.
inline std::string AccessibleName(HWND hwnd, LONG object = OBJID_CLIENT) {
  IAccessible* accessible = nullptr;
  // Not liboleacc's IID_IAccessible: the 64-bit link takes that import-library symbol for its
  // thunk's code, and the id passed is then instruction bytes.
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(object), __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))) ||
      !accessible) {
    return "<no object>";
  }
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::string out;
  if (accessible->get_accName(self, &name) == S_OK && name) out = Utf8(name);
  SysFreeString(name);
  accessible->Release();
  return out;
}

// The name a screen reader announces for a control: its own, or for one without (an edit box)
// the text of the label just before it in the Tab order, as Windows' oleacc takes it; Wine's
// (8.0) leaves such a control nameless, so the rule is applied here.
inline std::string AnnouncedName(HWND hwnd) {
  const std::string own = AccessibleName(hwnd);
  HWND before = own.empty() ? GetWindow(hwnd, GW_HWNDPREV) : nullptr;
  wchar_t cls[16] = {};
  if (before) GetClassNameW(before, cls, ARRAYSIZE(cls));
  return lstrcmpiW(cls, L"Static") == 0 ? AccessibleName(before) : own;
}

// A key pressed and released at the focused window and handled by app's loop, with Shift held
// in this thread's key state if asked (and let go again).
inline void Press(ui::Application& app, WPARAM key, bool shift = false) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  const BYTE shiftBefore = state[VK_SHIFT];
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  const bool system = key == VK_F10;
  HWND target = GetFocus();
  PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, 1);
  PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, key, 0xC0000001);
  app.ProcessMessages();
  state[VK_SHIFT] = shiftBefore;
  SetKeyboardState(state);
}

}  // namespace tarn::test
