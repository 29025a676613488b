#include "ui/message_filter.h"

#include "core/system_library_win32.h"

namespace ui {

namespace {
// The last parameter (CHANGEFILTERSTRUCT*) is always null here.
using ChangeWindowMessageFilterExFn = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
constexpr DWORD kMsgFltAllow = 1;  // MSGFLT_ALLOW
}  // namespace

bool AllowFromLowerIntegrity(HWND window, UINT message) {
  const auto change = tarn::LoadedSystemFunction<ChangeWindowMessageFilterExFn>(
      "user32.dll", "ChangeWindowMessageFilterEx");
  if (!change || !window || message == 0) return false;
  return change(window, message, kMsgFltAllow, nullptr) != FALSE;
}

}  // namespace ui
