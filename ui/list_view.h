// The list-view control in its report view with owner data: the list holds no text of its own
// and asks for each cell as it draws it, so that any length costs what the visible rows cost.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"

namespace ui {

class ListView : public Control {
 public:
  struct Column {
    std::string caption;
    int width;  // layout pixels; 0: the rest of the list's width
  };
  void Create(Form& form, const ControlArgs& args, std::vector<Column> columns);

  // The number of rows. keepDrawn: the rows already there show what they showed (rows were only
  // added at the end); otherwise every row is drawn again.
  void SetRowCount(size_t rows, bool keepDrawn);
  size_t RowCount() const { return rows_; }
  // Whether the last row is in view (or there is none): the list then follows new rows.
  bool LastRowShown() const;
  void ShowRow(size_t row);
  void SelectAll();
  void SelectOnly(size_t row);
  std::vector<size_t> SelectedRows() const;
  // The focused row, else the first selected; -1 for none.
  int CurrentRow() const;
  // A picture at each row's start, from images (not owned; it must outlive the list).
  void SetImages(HIMAGELIST images);

  // Asked as the rows are drawn: a cell's text, a row's picture (-1: none) and its text colour
  // (CLR_DEFAULT: the list's own).
  std::function<std::string(size_t row, int column)> CellText;
  std::function<int(size_t row)> RowImage;
  std::function<COLORREF(size_t row)> RowColor;
  // Ctrl+C, and the context menu at a screen point.
  std::function<void()> OnCopy;
  std::function<void(POINT)> OnMenu;

  void ApplyDpi() override;
  bool Notify(const NMHDR& header, LRESULT& result) override;
  void ContextMenu(POINT screen) override;

 protected:
  bool ControlMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void SizeColumns();
  std::vector<Column> columns_;
  size_t rows_ = 0;
  std::wstring cell_;  // the text of the cell asked for last, held while the list reads it
};

}  // namespace ui
