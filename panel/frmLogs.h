// The logs window, "Журналы — Tarnwick": every server's log and console file, ravelto's log
// and the panel's own events in one list, read live at the main window's poll while it is
// shown, filtered by source and by a search text.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/log_book.h"
#include "core/log_feed.h"
#include "core/servers.h"
#include "core/unique_resource.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/list_view.h"
#include "ui/popup_menu.h"

class TfLogs : public ui::Form {
 public:
  static constexpr const char* kClassName = "TTarnpanelLogs";
  // The context menu's items.
  enum : unsigned { kCmdCopy = 1401, kCmdOpenFile };

  // files: where the followed files are now, asked at every read; openFile opens one as the
  // error-log item does; settingsPath: config.ini, where the window's place is kept.
  TfLogs(std::function<std::vector<tarn::LogFile>()> files,
         std::function<void(const std::string&)> openFile, std::string settingsPath);
  ~TfLogs() override;

  // Shows the window (to the front when it is shown already) with every source, or with the
  // server's alone; the last lines of each source are read as it opens.
  void Open(std::optional<tarn::ServerId> server = std::nullopt);
  // The main window's poll: reads what the files got, while the window is shown; costs nothing
  // while it is hidden.
  void Poll();
  // Saves the window's place and size when it has been shown (the shutdown).
  void SavePlace();

  // The rows as they stand, for the tests.
  const tarn::LogList* Rows() const { return list_.get(); }
  ui::ListView& List() { return lvLines; }
  void CopySelected();

 protected:
  void CreateControls() override;
  void FormCreate() override;
  void FormShow() override;
  void FormCloseQuery(bool& canClose) override;
  void FormResize() override;
  void FormDpiChanged() override;

 private:
  using ImageList = tarn::UniqueResource<HIMAGELIST, &ImageList_Destroy>;
  void Layout();
  void MakeImages();
  void ReadPlace();
  void ReadNew(bool first);
  void FilterChanged();
  void ShowMenu(POINT screen);
  void OpenSelectedFile();
  std::string CellText(size_t row, int column) const;
  int RowImage(size_t row) const;
  COLORREF RowColor(size_t row) const;

  std::function<std::vector<tarn::LogFile>()> files_;
  std::function<void(const std::string&)> openFile_;
  std::string settingsPath_;
  std::vector<std::string> sourceNames_;
  // While the window is shown: what was read, and the rows the filter lets through.
  std::unique_ptr<tarn::LogFeed> feed_;
  std::unique_ptr<tarn::LogList> list_;
  tarn::LogFilter filter_;
  bool placed_ = false;  // the saved place was applied
  ImageList images_;

  std::vector<std::unique_ptr<ui::CheckBox>> chkSources;
  ui::Label lblFind;
  ui::Edit edFind;
  ui::ListView lvLines;
  ui::PopupMenu popLines;
};

extern TfLogs* fLogs;

// Called by the entry once at start-up, after the main window; the instance is fLogs until it
// is destroyed.
std::unique_ptr<TfLogs> CreateLogs();
