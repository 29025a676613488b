// The BUTTON class's push button and check box.
#pragma once
#include <windows.h>

#include <functional>

#include "ui/control.h"

namespace ui {

enum class TextWrap { None, Words };   // a caption on one line, or wrapped within the width

// Push button. Its OnRightClick gets the screen point (the button's centre from the keyboard).
class Button : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
  void Click();                     // as if pressed: runs OnClick
  void SetDefault(bool isDefault);  // the default-button look (Form::SetDefaultButton uses it)

  std::function<void()> OnClick;
  std::function<void(POINT)> OnRightClick;

  void Command(WORD notification) override;
  void ContextMenu(POINT screen) override;
};

class CheckBox : public Control {
 public:
  void Create(Form& form, const ControlArgs& args, TextWrap wrap = TextWrap::None);
  bool Checked() const;
  void SetChecked(bool checked);

  std::function<void()> OnClick;
  void Command(WORD notification) override;
};

}  // namespace ui
