// How the main window, its tray menu and the toolbar show the servers' state. Each control is
// changed only where it shows something else, so that a status poll that finds nothing new
// sends no text, no enabling and no repaint to any window.
#pragma once
#include <windows.h>

#include "core/status_display.h"
#include "ui/controls.h"
#include "ui/popup_menu.h"

namespace panel {

// A status label's word and colour, and its start/stop button's caption.
void ShowLook(ui::Label& status, ui::Button& button, const tarn::ServerLook& look);
// A control or a menu item enabled or greyed.
void ShowEnabled(ui::Control& control, bool enabled);
void ShowEnabled(ui::PopupMenu& menu, UINT id, bool enabled);

}  // namespace panel
