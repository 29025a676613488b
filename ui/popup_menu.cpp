/*
 * Builds a system menu and keeps the handlers beside it, matched by command id. Add and AddSubmenu
 * fill both through Append; Popup shows the menu, takes the chosen id and passes it to Dispatch,
 * which searches this menu and its submenus. Pictures take another path: Append stores the bitmap
 * as item data, and the owner window's measure and draw messages must be handed to OwnerDraw for
 * it to appear.
 */
#include "ui/popup_menu.h"

#include "core/error.h"
#include "core/wide_win32.h"

#include "ui/application.h"

namespace ui {

PopupMenu::PopupMenu() : menu_(CreatePopupMenu()) {
  if (!menu_) throw tarn::AppError("Cannot create a popup menu");
}

PopupMenu::~PopupMenu() {
  // Submenus are destroyed with their parent; detach them first so each is destroyed once.
  while (GetMenuItemCount(menu_) > 0) RemoveMenu(menu_, 0, MF_BYPOSITION);
  DestroyMenu(menu_);
}

namespace {

void Append(HMENU menu, MENUITEMINFOW& info, const std::string& caption, HBITMAP picture) {
  std::wstring text = tarn::Wide(caption);
  info.cbSize = sizeof(info);
  info.fMask |= MIIM_STRING | MIIM_FTYPE;
  info.fType = MFT_STRING;
  info.dwTypeData = text.data();
  if (picture) {
    // HBMMENU_CALLBACK makes the system ask the owner window for size and drawing. The bitmap
    // handle travels as item data; items without a picture keep 0 there, which OwnerDraw turns
    // away.
    info.fMask |= MIIM_BITMAP | MIIM_DATA;
    info.hbmpItem = HBMMENU_CALLBACK;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(picture);
  }
  if (!InsertMenuItemW(menu, GetMenuItemCount(menu), TRUE, &info))
    throw tarn::AppError("Cannot add the menu item " + caption);
}

}  // namespace

// An id must be unique across the whole menu tree, as Find stops at the first match, and must not
// be 0, which Popup reads as nothing chosen.
void PopupMenu::Add(UINT id, const std::string& caption, std::function<void()> onClick,
                    HBITMAP picture) {
  MENUITEMINFOW info = {};
  info.fMask = MIIM_ID;
  info.wID = id;
  Append(menu_, info, caption, picture);
  items_.push_back({id, std::move(onClick)});
}

void PopupMenu::AddSeparator() {
  if (!AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr))
    throw tarn::AppError("Cannot add a menu separator");
}

PopupMenu& PopupMenu::AddSubmenu(const std::string& caption, HBITMAP picture) {
  // The vector holds pointers, so the returned reference stays valid when later submenus make it
  // grow.
  submenus_.push_back(std::make_unique<PopupMenu>());
  MENUITEMINFOW info = {};
  info.fMask = MIIM_SUBMENU;
  info.hSubMenu = submenus_.back()->Handle();
  Append(menu_, info, caption, picture);
  return *submenus_.back();
}

void PopupMenu::Enable(UINT id, bool enabled) {
  EnableMenuItem(menu_, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void PopupMenu::Check(UINT id, bool checked) {
  CheckMenuItem(menu_, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool PopupMenu::IsEnabled(UINT id) const {
  UINT state = GetMenuState(menu_, id, MF_BYCOMMAND);
  // An unknown id yields -1, which has all bits set; without the first test IsChecked would report
  // such an item as checked.
  return state != UINT(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

bool PopupMenu::IsChecked(UINT id) const {
  UINT state = GetMenuState(menu_, id, MF_BYCOMMAND);
  return state != UINT(-1) && (state & MF_CHECKED);
}

const PopupMenu::Item* PopupMenu::Find(UINT id) const {
  for (const Item& item : items_)
    if (item.id == id) return &item;
  for (const auto& sub : submenus_)
    if (const Item* item = sub->Find(id)) return item;
  return nullptr;
}

bool PopupMenu::Dispatch(UINT id) {
  const Item* item = Find(id);
  // The enabled state is read again because Dispatch can also be called without the menu being
  // shown. An enabled item with an empty handler still counts as dispatched.
  if (!item || !IsEnabled(id)) return false;
  // A copy: the handler may rebuild the menu.
  std::function<void()> handler = item->onClick;
  if (handler) RunHandler(handler);
  return true;
}

bool PopupMenu::OwnerDraw(UINT message, LPARAM lParam, LRESULT& result) {
  if (message == WM_MEASUREITEM) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_MENU || item->itemData == 0) return false;
    BITMAP bm = {};
    GetObjectW(reinterpret_cast<HBITMAP>(item->itemData), sizeof(bm), &bm);
    item->itemWidth = UINT(bm.bmWidth) + 4;  // a little air between picture and caption
    item->itemHeight = UINT(bm.bmHeight);
    result = TRUE;
    return true;
  }
  if (message == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_MENU || item->itemData == 0) return false;
    auto picture = reinterpret_cast<HBITMAP>(item->itemData);
    BITMAP bm = {};
    GetObjectW(picture, sizeof(bm), &bm);
    HDC source = CreateCompatibleDC(item->hDC);
    HGDIOBJ previous = SelectObject(source, picture);
    // Centres the picture in the rectangle given: 16 pixels in a width of 20 start 2 from the
    // left.
    const int x = item->rcItem.left + (item->rcItem.right - item->rcItem.left - bm.bmWidth) / 2;
    const int y = item->rcItem.top + (item->rcItem.bottom - item->rcItem.top - bm.bmHeight) / 2;
    const bool greyed = (item->itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    // Greyed pictures are drawn at 80/255, about 31 percent. Per-pixel alpha is used only at 32
    // bits; other depths have just the constant one.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(greyed ? 80 : 255),
                           BYTE(bm.bmBitsPixel == 32 ? AC_SRC_ALPHA : 0)};
    // gdi32's own entry: msimg32's AlphaBlend only forwards to it.
    GdiAlphaBlend(item->hDC, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, bm.bmWidth,
                  bm.bmHeight, blend);
    // A bitmap can be selected into only one DC at a time, so it is released before the DC goes.
    SelectObject(source, previous);
    DeleteDC(source);
    result = TRUE;
    return true;
  }
  return false;
}

void PopupMenu::Popup(int x, int y, HWND owner) {
  // Without the owner in the foreground the menu would not close when clicked away from.
  SetForegroundWindow(owner);
  UINT id = UINT(TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, x, y, 0,
                                owner, nullptr));
  // This empty message makes the owner's thread finish the menu's closing; without it the next
  // popup may vanish at once.
  PostMessageW(owner, WM_NULL, 0, 0);
  if (id != 0) Dispatch(id);
}

}  // namespace ui
