#include "panel/status_view.h"

namespace panel {

namespace {

void ShowCaption(ui::Control& control, const char* caption) {
  if (control.Caption() != caption) control.SetCaption(caption);
}

}  // namespace

void ShowLook(ui::Label& status, ui::Button& button, const tarn::ServerLook& look) {
  ShowCaption(status, look.word);
  if (status.FontColor().Rgb() != look.colour) status.SetFontColor(ui::Color(look.colour));
  ShowCaption(button, look.caption);
}

// Disabling a window costs a message even when it is disabled already.
void ShowEnabled(ui::Control& control, bool enabled) {
  if (control.Enabled() != enabled) control.SetEnabled(enabled);
}

void ShowEnabled(ui::PopupMenu& menu, UINT id, bool enabled) {
  if (menu.IsEnabled(id) != enabled) menu.Enable(id, enabled);
}

}  // namespace panel
