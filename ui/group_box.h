// Group boxes: a captioned frame, and the radio group built on it.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

// A frame with a caption. Controls placed In() it are offset by its position and stay the
// form's children.
class GroupBox : public Control {
 public:
  void Create(Form& form, const ControlArgs& args);
  POINT ChildOrigin() const override;
  HWND ChildHost() const override;
  COLORREF ChildBackground() const override;
};

// A group box with radio items stacked in it; ItemIndex -1 when none is selected.
class RadioGroup : public GroupBox {
 public:
  void Create(Form& form, const ControlArgs& args, const std::vector<std::string>& items,
              int itemIndex = 0);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);     // no OnClick
  int Count() const { return static_cast<int>(items_.size()); }
  HWND ItemHandle(int index) const;

  std::function<void()> OnClick;    // the user selected another item

 private:
  class Item : public Control {
   public:
    void Create(Form& form, const ControlArgs& args, RadioGroup& group, int index);
    void Command(WORD notification) override;

   private:
    RadioGroup* group_ = nullptr;
    int index_ = 0;
  };
  void ItemClicked(int index);
  void UpdateTabStops();

  std::vector<std::unique_ptr<Item>> items_;
  int itemIndex_ = -1;
  bool tabStop_ = false;
};

}  // namespace ui
