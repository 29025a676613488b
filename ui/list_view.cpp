/*
 * Drives a system list view that holds a row count and asks back for the rest. SetRowCount tells
 * it how many rows exist; as it draws, its notifications reach Notify, which answers from the
 * CellText, RowImage and RowColor callbacks. Selection and focus live in the control and go by row
 * number, so they stay on the same numbers when the data behind the callbacks moves. Column widths
 * are worked out again at creation, on a DPI change and on each resize.
 */
#include "ui/list_view.h"

#include "core/wide_win32.h"
#include "ui/form.h"

namespace ui {

void ListView::Create(Form& form, const ControlArgs& args, std::vector<Column> columns) {
  columns_ = std::move(columns);
  CreateWindowOf(form, "SysListView32",
                 LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS | WS_GROUP, WS_EX_CLIENTEDGE,
                 args, Layer::Windowed);
  if (!Handle()) return;
  ListView_SetExtendedListViewStyle(Handle(), LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER |
                                                  LVS_EX_LABELTIP);
  for (size_t i = 0; i < columns_.size(); ++i) {
    std::wstring caption = tarn::Wide(columns_[i].caption);
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = caption.data();
    // This index comes back as iItem's partner iSubItem, the column handed to CellText. The width
    // of 50 only lasts until SizeColumns runs.
    column.iSubItem = static_cast<int>(i);
    column.cx = 50;
    SendMessageW(Handle(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  SizeColumns();
}

// The fixed columns at the form's DPI; the one of width 0 takes what the others leave.
void ListView::SizeColumns() {
  if (!Handle()) return;
  int fixed = 0;
  for (const Column& column : columns_) fixed += Owner()->Scale(column.width);
  RECT client = {};
  GetClientRect(Handle(), &client);
  // A scroll bar's width stays free so that the columns still fit once one appears. At scale 1, a
  // client width of 500 with 300 fixed and a 17 pixel bar leaves 183; a client width of 400 leaves
  // 83, and the column gets its minimum of 100.
  const int rest = client.right - fixed - GetSystemMetrics(SM_CXVSCROLL);
  for (size_t i = 0; i < columns_.size(); ++i) {
    const int width = columns_[i].width ? Owner()->Scale(columns_[i].width)
                                        : (rest > Owner()->Scale(100) ? rest : Owner()->Scale(100));
    ListView_SetColumnWidth(Handle(), static_cast<int>(i), width);
  }
}

void ListView::ApplyDpi() {
  Control::ApplyDpi();
  SizeColumns();
}

void ListView::SetRowCount(size_t rows, bool keepDrawn) {
  rows_ = rows;
  ListView_SetItemCountEx(Handle(), static_cast<int>(rows),
                          keepDrawn ? LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL : LVSICF_NOSCROLL);
  if (!keepDrawn) InvalidateRect(Handle(), nullptr, FALSE);
}

// With top row 40 and 10 full rows to a page, 50 rows give true and 51 give false. To follow new
// rows, ask before SetRowCount, since afterwards rows_ already counts them.
bool ListView::LastRowShown() const {
  if (rows_ == 0) return true;
  const int top = ListView_GetTopIndex(Handle());
  const int page = ListView_GetCountPerPage(Handle());
  return static_cast<size_t>(top + page) >= rows_;
}

void ListView::ShowRow(size_t row) {
  if (row < rows_) ListView_EnsureVisible(Handle(), static_cast<int>(row), FALSE);
}

void ListView::SelectAll() { ListView_SetItemState(Handle(), -1, LVIS_SELECTED, LVIS_SELECTED); }

void ListView::SelectOnly(size_t row) {
  // Index -1 addresses all rows. A row past the end therefore just clears the selection; the focus
  // stays where it was.
  ListView_SetItemState(Handle(), -1, 0, LVIS_SELECTED);
  if (row >= rows_) return;
  const int item = static_cast<int>(row);
  ListView_SetItemState(Handle(), item, LVIS_SELECTED | LVIS_FOCUSED,
                        LVIS_SELECTED | LVIS_FOCUSED);
}

std::vector<size_t> ListView::SelectedRows() const {
  std::vector<size_t> rows;
  for (int item = ListView_GetNextItem(Handle(), -1, LVNI_SELECTED); item != -1;
       item = ListView_GetNextItem(Handle(), item, LVNI_SELECTED))
    rows.push_back(static_cast<size_t>(item));
  return rows;
}

int ListView::CurrentRow() const {
  const int focused = ListView_GetNextItem(Handle(), -1, LVNI_FOCUSED);
  // Ctrl with the arrow keys can move the focus to an unselected row: with focus on 7 and rows 2
  // and 4 selected, the answer is 2.
  if (focused != -1 && ListView_GetItemState(Handle(), focused, LVIS_SELECTED)) return focused;
  return ListView_GetNextItem(Handle(), -1, LVNI_SELECTED);
}

void ListView::SetImages(HIMAGELIST images) {
  ListView_SetImageList(Handle(), images, LVSIL_SMALL);
}

bool ListView::Notify(const NMHDR& header, LRESULT& result) {
  switch (header.code) {
    case LVN_GETDISPINFOW: {
      LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
      const size_t row = static_cast<size_t>(item.iItem);
      // The buffer is the control's and cchTextMax includes the terminating null, so longer text
      // is cut: 260 leaves room for 259 characters.
      if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
        cell_ = CellText ? tarn::Wide(CellText(row, item.iSubItem)) : std::wstring();
        lstrcpynW(item.pszText, cell_.c_str(), item.cchTextMax);
      }
      if (item.mask & LVIF_IMAGE) item.iImage = RowImage && item.iSubItem == 0 ? RowImage(row) : -1;
      result = 0;
      return true;
    }
    case NM_CUSTOMDRAW: {
      auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Row stages are requested only when RowColor is set, which is why the next stage calls it
        // without a test.
        result = RowColor ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        return true;
      }
      if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const COLORREF color = RowColor(static_cast<size_t>(draw.nmcd.dwItemSpec));
        if (color != CLR_DEFAULT) draw.clrText = color;
        result = CDRF_DODEFAULT;
        return true;
      }
      return false;
    }
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      if (GetKeyState(VK_CONTROL) < 0 && key.wVKey == 'A') SelectAll();
      if (GetKeyState(VK_CONTROL) < 0 && key.wVKey == 'C' && OnCopy) OnCopy();
      return false;
    }
  }
  return false;
}

void ListView::ContextMenu(POINT screen) {
  if (OnMenu) OnMenu(screen);
}

bool ListView::ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  (void)wParam;
  (void)lParam;
  (void)result;
  if (msg == WM_SIZE) SizeColumns();
  return false;
}

}  // namespace ui
