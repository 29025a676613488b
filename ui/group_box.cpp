/*
 * Places controls inside captioned frames by adding up offsets along the chain of containers,
 * since the frame is not their parent window. The radio group creates its frame first, divides the
 * height among its items and then applies the selection. itemIndex_ holds that selection:
 * SetItemIndex changes it from code and ItemClicked after a user's click, and both then move the
 * tab stop. Only the click raises OnClick.
 */
#include "ui/group_box.h"

#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/form.h"

namespace ui {

// ---- GroupBox

void GroupBox::Create(Form& form, const ControlArgs& args) {
  CreateWindowOf(form, "BUTTON", BS_GROUPBOX, 0, args, Layer::Graphic);
}

POINT GroupBox::ChildOrigin() const {
  // A box at (10, 20) inside one at (100, 50) gives its children the origin (110, 70).
  POINT origin = Container() ? Container()->ChildOrigin() : POINT{0, 0};
  return POINT{origin.x + Left(), origin.y + Top()};
}

HWND GroupBox::ChildHost() const {
  return Container() ? Container()->ChildHost() : Control::ChildHost();
}

COLORREF GroupBox::ChildBackground() const { return BackgroundBehind(); }

// ---- RadioGroup

void RadioGroup::Create(Form& form, const ControlArgs& args, const std::vector<std::string>& items,
                        int itemIndex) {
  ControlArgs frame = args;
  // The frame itself must not take Tab; the caller's wish is kept in tabStop_ for the items.
  frame.tabStop = false;
  GroupBox::Create(form, frame);
  tabStop_ = args.tabStop;

  // Items share the height below the caption line; what is left over is split above and below.
  int textHeight = 13;
  {
    WindowDC dc(Handle());
    Selection font(dc.Get(), FontFor(args));
    TEXTMETRICW tm{};
    // In layout pixels, like the group's own size.
    if (GetTextMetricsW(dc.Get(), &tm)) textHeight = Unscale(tm.tmHeight, form.Dpi());
  }
  int count = static_cast<int>(items.size());
  // Height 107, text height 13 and three items: usable is 89, each item gets 29, and half of the
  // remaining 2 puts the first at 15, the next at 44 and 73.
  int usable = args.height - textHeight - 5;
  int itemHeight = count > 0 ? usable / count : 0;
  int topMargin = textHeight + 1 + (count > 0 ? (usable % count) / 2 : 0);
  for (int i = 0; i < count; ++i) {
    ControlArgs itemArgs;
    itemArgs.left = 8;
    itemArgs.top = topMargin + i * itemHeight;
    itemArgs.width = args.width - 16;
    itemArgs.height = itemHeight;
    itemArgs.caption = items[static_cast<size_t>(i)];
    itemArgs.parent = this;
    itemArgs.fontFace = args.fontFace;
    itemArgs.fontHeight = args.fontHeight;
    itemArgs.bold = args.bold;
    items_.push_back(std::make_unique<Item>());
    items_.back()->Create(form, itemArgs, *this, i);
  }
  // Has to follow the loop: before the items exist, any index would count as out of range and
  // become -1.
  SetItemIndex(itemIndex);
}

void RadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= Count()) index = -1;
  itemIndex_ = index;
  for (int i = 0; i < Count(); ++i) {
    // BM_SETCHECK sends no BN_CLICKED, so a change from code does not come back through
    // ItemClicked.
    SendMessageW(items_[static_cast<size_t>(i)]->Handle(), BM_SETCHECK,
                 i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  UpdateTabStops();
}

HWND RadioGroup::ItemHandle(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)]->Handle();
}

void RadioGroup::ItemClicked(int index) {
  HWND item = ItemHandle(index);
  // An auto radio button checks itself before it notifies, so an unchecked one here was not
  // selected.
  if (!item || SendMessageW(item, BM_GETCHECK, 0, 0) != BST_CHECKED) return;
  if (index == itemIndex_) return;
  // Stored before the handler runs, so ItemIndex() already gives the new item there.
  itemIndex_ = index;
  UpdateTabStops();
  if (OnClick) RunHandler(OnClick);
}

void RadioGroup::UpdateTabStops() {
  // Tab enters the group at its selected item (the first when none is selected).
  int stop = itemIndex_ >= 0 ? itemIndex_ : 0;
  for (int i = 0; i < Count(); ++i) {
    HWND item = ItemHandle(i);
    LONG_PTR style = GetWindowLongPtrW(item, GWL_STYLE);
    bool want = tabStop_ && i == stop;
    // The style is removed from the other items, or Tab would stop at more than one.
    style = want ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrW(item, GWL_STYLE, style);
  }
}

void RadioGroup::Item::Create(Form& form, const ControlArgs& args, RadioGroup& group, int index) {
  group_ = &group;
  index_ = index;
  // The first item starts the group that the arrow keys move in.
  CreateWindowOf(form, "BUTTON", BS_AUTORADIOBUTTON | (index == 0 ? WS_GROUP : 0), 0, args,
                 Layer::Windowed);
}

void RadioGroup::Item::Command(WORD notification) {
  if (notification == BN_CLICKED && group_) group_->ItemClicked(index_);
}

}  // namespace ui
