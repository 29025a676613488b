// Messages that a window takes from processes of lower integrity. A program run as
// administrator gets, by default, no registered or posted message from a program that is not
// (Explorer, a second start of itself); each message it waits for from them is let through here.
#pragma once
#include <windows.h>

namespace ui {

// Lets message reach window from processes of any integrity (ChangeWindowMessageFilterEx,
// bound by name: Windows before 7 lacks it, and there nothing is filtered per window). True
// when the system took the change.
bool AllowFromLowerIntegrity(HWND window, UINT message);

}  // namespace ui
