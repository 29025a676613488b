/*
 * Wraps the system's BUTTON class as a push button and a check box. Click notifications arrive in
 * Command and run OnClick through RunHandler, so a handler's exception ends in the error box.
 */
#include "ui/button.h"

#include "ui/application.h"

namespace ui {

// ---- Button

void Button::Create(Form& form, const ControlArgs& args) {
  // WS_GROUP makes each button a group of its own, so arrow keys do not move between neighbours.
  CreateWindowOf(form, "BUTTON", BS_PUSHBUTTON | WS_GROUP, 0, args, Layer::Windowed);
}

void Button::Click() {
  if (OnClick) RunHandler(OnClick);
}

void Button::SetDefault(bool isDefault) {
  if (Handle()) {
    SendMessageW(Handle(), BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}

void Button::Command(WORD notification) {
  if (notification == BN_CLICKED) Click();
}

void Button::ContextMenu(POINT screen) {
  if (OnRightClick) RunHandler([&] { OnRightClick(screen); });
}

// ---- CheckBox

void CheckBox::Create(Form& form, const ControlArgs& args, TextWrap wrap) {
  const DWORD lines = wrap == TextWrap::Words ? BS_MULTILINE : 0;
  CreateWindowOf(form, "BUTTON", BS_AUTOCHECKBOX | WS_GROUP | lines, 0, args, Layer::Windowed);
}

bool CheckBox::Checked() const {
  return Handle() && SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) {
  // Without a window the state is not remembered: a call before Create has no effect.
  if (Handle()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::Command(WORD notification) {
  if (notification == BN_CLICKED && OnClick) RunHandler(OnClick);
}

}  // namespace ui
