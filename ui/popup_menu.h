// A popup menu: items with a command id, an optional 16 x 16 picture, check and enabled state,
// separators and submenus. The chosen item's handler runs after the menu has closed.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // picture is not owned; it must outlive the menu (32-bit pictures carry premultiplied alpha).
  void Add(UINT id, const std::string& caption, std::function<void()> onClick,
           HBITMAP picture = nullptr);
  void AddSeparator();
  PopupMenu& AddSubmenu(const std::string& caption, HBITMAP picture = nullptr);

  // By command id, in this menu and its submenus.
  void Enable(UINT id, bool enabled);
  void Check(UINT id, bool checked);
  bool IsEnabled(UINT id) const;
  bool IsChecked(UINT id) const;

  // Runs the handler of an enabled item; false when the id names no such item.
  bool Dispatch(UINT id);

  // Shows the menu at screen point (x, y) for owner and runs the chosen item's handler.
  void Popup(int x, int y, HWND owner);

  // The pictures are drawn by the menu's owner window (with their alpha, greyed when the item
  // is): the owner hands WM_MEASUREITEM and WM_DRAWITEM here; true when it was a picture's.
  static bool OwnerDraw(UINT message, LPARAM lParam, LRESULT& result);

  HMENU Handle() const { return menu_; }

 private:
  struct Item {
    UINT id;
    std::function<void()> onClick;
  };
  const Item* Find(UINT id) const;

  HMENU menu_;
  std::vector<Item> items_;
  std::vector<std::unique_ptr<PopupMenu>> submenus_;
};

}  // namespace ui
