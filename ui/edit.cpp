/*
 * Wraps a system EDIT box: Create turns the mode into window styles and notes in readOnly_ whether
 * the text is locked, which CtlColor later reads.
 */
#include "ui/edit.h"

namespace ui {

void Edit::Create(Form& form, const ControlArgs& args, EditMode mode) {
  readOnly_ = mode != EditMode::Editable;
  DWORD style = ES_AUTOHSCROLL | ES_LEFT | WS_GROUP | (readOnly_ ? ES_READONLY : 0);
  if (mode == EditMode::ReadOnlyList) style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL;
  CreateWindowOf(form, "EDIT", style, WS_EX_CLIENTEDGE, args, Layer::Windowed);
}

HBRUSH Edit::CtlColor(HDC dc) {
  // Null chooses no colours here, for an editable or a disabled box.
  if (!readOnly_ || !Enabled()) return nullptr;
  // A read-only box keeps the white of an edit box.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}

void Edit::Command(WORD notification) {
  if (notification == EN_CHANGE && OnChange) OnChange();
}

}  // namespace ui
