// A tooltip window that names controls by their captions while the pointer rests on them: for
// buttons that show a picture and no text.
#pragma once
#include <windows.h>

namespace ui {

class Control;

class ToolTips {
 public:
  ToolTips() = default;
  ~ToolTips();
  ToolTips(const ToolTips&) = delete;
  ToolTips& operator=(const ToolTips&) = delete;

  // The control's caption becomes its tip. The tooltip window is made with the first one,
  // owned by the control's form.
  void Add(Control& control);
  HWND Handle() const { return hwnd_; }

 private:
  HWND hwnd_ = nullptr;
};

}  // namespace ui
