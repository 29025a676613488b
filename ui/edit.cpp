#include "ui/edit.h"

namespace ui {

void Edit::Create(Form& form, const ControlArgs& args, EditMode mode) {
  readOnly_ = mode == EditMode::ReadOnly;
  const DWORD access = readOnly_ ? ES_READONLY : 0;
  CreateWindowOf(form, "EDIT", ES_AUTOHSCROLL | ES_LEFT | WS_GROUP | access, WS_EX_CLIENTEDGE, args,
                 Layer::Windowed);
}

HBRUSH Edit::CtlColor(HDC dc) {
  if (!readOnly_ || !Enabled()) return nullptr;
  // A read-only box keeps the white of an edit box.
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace ui
