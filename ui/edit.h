// The EDIT class's box for one line of text, editable or read-only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "ui/control.h"

namespace ui {

// ReadOnlyList: several lines, read only, with scroll bars, for a list the user reads and copies.
enum class EditMode { Editable, ReadOnly, ReadOnlyList };

class Edit : public Control {
 public:
  void Create(Form& form, const ControlArgs& args, EditMode mode = EditMode::Editable);
  std::string Text() const { return Caption(); }
  void SetText(const std::string& text) { SetCaption(text); }
  HBRUSH CtlColor(HDC dc) override;
  void Command(WORD notification) override;

  std::function<void()> OnChange;  // the text was changed, by the user or by SetText

 private:
  bool readOnly_ = false;
};

}  // namespace ui
