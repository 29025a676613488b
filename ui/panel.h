// The lowered shapes a layout is framed with: a line, and a white box that hosts controls.
#pragma once
#include <windows.h>

#include "ui/control.h"

namespace ui {

// A lowered line (its height is the line's thickness, usually 2).
class Bevel : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
};

// A white box with a lowered inner edge that hosts pictures and labels placed In() it.
class Panel : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);

  HWND ChildHost() const override { return Handle(); }
  POINT ChildOrigin() const override { return POINT{0, 0}; }
  // kColor, or in high contrast the system's face colour.
  COLORREF ChildBackground() const override;

 protected:
  bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  static constexpr COLORREF kColor = RGB(255, 255, 255);
};

}  // namespace ui
