/*
 * Feeds a list view from two short-lived objects: a feed that reads the log files and a list of
 * the rows that pass the filter. Open creates both for a hidden window, Poll lets ReadNew pull
 * fresh lines through them, and FormCloseQuery drops them, so a null list_ means nothing to show
 * and the callbacks test for it. The list view is told a row count and asks CellText, RowImage and
 * RowColor for what it draws, so the count has to follow each change of list_. The filter stays in
 * memory between openings, while the window's place is kept in config.ini.
 */
#include "panel/frmLogs.h"

#include <windows.h>

#include <utility>

#include "core/profile.h"
#include "core/settings.h"
#include "panel/frmMain.h"
#include "ui/application.h"
#include "ui/clipboard.h"
#include "ui/work_area.h"

TfLogs* fLogs = nullptr;

namespace {

namespace settings = tarn::settings;

// Layout uses these numbers unscaled beside ClientWidth() and ClientHeight(), unlike MakeImages,
// which scales its icon size itself.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 380;
constexpr int kMargin = 8;
constexpr int kSourceWidth = 76;
constexpr int kFindWidth = 180;
constexpr int kListTop = 34;

// The pictures' places in the list's image list.
enum : int { kErrorImage = 0, kWarningImage = 1 };

ui::FormArgs LogsArgs() {
  ui::FormArgs args;
  args.className = TfLogs::kClassName;
  args.caption = "Журналы — Tarnwick";
  args.clientWidth = kClientWidth;
  args.clientHeight = kClientHeight;
  args.border = ui::BorderStyle::Sizeable;
  args.position = ui::FormPosition::ScreenCenter;
  return args;
}

// When a line was read, as the list shows it.
std::string ClockText() {
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  // Five past seven and nine seconds gives "07:05:09": eight characters and the closing zero, well
  // inside the buffer. wsprintfA is told no buffer size, so a longer format needs a larger array.
  char text[16];
  wsprintfA(text, "%02u:%02u:%02u", now.wHour, now.wMinute, now.wSecond);
  return text;
}

}  // namespace

TfLogs::TfLogs(std::function<std::vector<tarn::LogFile>()> files,
               std::function<void(const std::string&)> openFile, std::string settingsPath)
    : ui::Form(LogsArgs()),
      files_(std::move(files)),
      openFile_(std::move(openFile)),
      settingsPath_(std::move(settingsPath)),
      sourceNames_(tarn::LogSourceNames()) {
  fLogs = this;
}

TfLogs::~TfLogs() {
  // Cleared only while it still names this object, so a later instance would keep its pointer.
  if (fLogs == this) fLogs = nullptr;
}

void TfLogs::CreateControls() {
  // The position of a box in chkSources is also the source's number in filter_ and in
  // LogLine::source, so the order of sourceNames_ must be kept. Box 2 starts at 8 + 2 * 76 = 160
  // and is 72 wide, leaving a gap of 4 before the next.
  for (size_t i = 0; i < sourceNames_.size(); ++i) {
    auto box = std::make_unique<ui::CheckBox>();
    box->Create(*this, ui::ControlArgs(kMargin + static_cast<int>(i) * kSourceWidth, 9,
                                       kSourceWidth - 4, 17, sourceNames_[i])
                           .TabStop());
    box->SetChecked(true);
    box->OnClick = [this] { FilterChanged(); };
    chkSources.push_back(std::move(box));
  }
  // The zero left edges here and the 100 by 100 list below are placeholders; Layout sets the real
  // places from the client size.
  lblFind.Create(*this, ui::ControlArgs(0, 11, 40, 15, "Найти:"));
  edFind.Create(*this, ui::ControlArgs(0, 7, kFindWidth, 21).TabStop());
  edFind.SetLabel(lblFind);
  edFind.OnChange = [this] { FilterChanged(); };
  lvLines.Create(*this, ui::ControlArgs(kMargin, kListTop, 100, 100).TabStop(),
                 {{"Время", 84}, {"Источник", 72}, {"Текст", 0}});
  lvLines.CellText = [this](size_t row, int column) { return CellText(row, column); };
  lvLines.RowImage = [this](size_t row) { return RowImage(row); };
  lvLines.RowColor = [this](size_t row) { return RowColor(row); };
  lvLines.OnCopy = [this] { CopySelected(); };
  lvLines.OnMenu = [this](POINT screen) { ShowMenu(screen); };
  popLines.Add(kCmdCopy, "Копировать\tCtrl+C", [this] { CopySelected(); });
  popLines.Add(kCmdOpenFile, "Открыть файл", [this] { OpenSelectedFile(); });
}

void TfLogs::FormCreate() {
  MakeImages();
  Layout();
}

// The pictures in an image list have one fixed size, so a new DPI needs a new list as well as a
// new layout.
void TfLogs::FormDpiChanged() {
  MakeImages();
  Layout();
}

void TfLogs::FormResize() { Layout(); }

// After the layer's first placing (centred), before the window shows.
void TfLogs::FormShow() { ReadPlace(); }

// The search box keeps to the right edge and the list takes what is left. At the design size of
// 640 by 380 the box starts at 640 - 8 - 180 = 452, its label at 408, and the list is 624 wide and
// 338 high.
void TfLogs::Layout() {
  const int width = ClientWidth(), height = ClientHeight();
  const int findLeft = width - kMargin - kFindWidth;
  edFind.SetBounds(findLeft, 7, kFindWidth, 21);
  lblFind.SetBounds(findLeft - 44, 11, 40, 15);
  lvLines.SetBounds(kMargin, kListTop, width - 2 * kMargin, height - kListTop - kMargin);
}

// The system's error and warning pictures at the small icon size of the window's DPI.
void TfLogs::MakeImages() {
  const int size = Scale(16);
  images_ = ImageList(ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 2, 0));
  if (!images_) return;
  // Added in the order of kErrorImage and kWarningImage, because the image list numbers pictures
  // as they arrive and RowImage returns those numbers. The list keeps its own copy, so each icon
  // can go at the end of its pass.
  for (LPCWSTR icon : {IDI_ERROR, IDI_WARNING}) {
    ui::Icon picture(static_cast<HICON>(LoadImageW(nullptr, icon, IMAGE_ICON, size, size, 0)));
    ImageList_AddIcon(images_.Get(), picture.Get());
  }
  lvLines.SetImages(images_.Get());
}

void TfLogs::ReadPlace() {
  // The saved place is applied once per object; later openings keep the place the user left. The
  // flag is set before the size is tested, so SavePlace also works when nothing usable was saved.
  if (placed_) return;
  placed_ = true;
  const tarn::ProfileFile file(settingsPath_);
  const int width = settings::Read(file, settings::kLogsWindowWidth);
  const int height = settings::Read(file, settings::kLogsWindowHeight);
  if (width <= 0 || height <= 0) return;
  const int left = settings::Read(file, settings::kLogsWindowLeft);
  const int top = settings::Read(file, settings::kLogsWindowTop);
  // Kept as saved while any monitor shows part of it; moved onto the nearest one otherwise.
  const RECT shown = ui::FitToWorkArea(RECT{left, top, left + width, top + height});
  SetWindowPos(Handle(), nullptr, shown.left, shown.top, shown.right - shown.left,
               shown.bottom - shown.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfLogs::SavePlace() {
  // A run in which the window was never shown leaves the saved place as it was.
  if (!placed_ || !Handle()) return;
  WINDOWPLACEMENT place = {};
  place.length = sizeof place;
  if (!GetWindowPlacement(Handle(), &place)) return;
  // The normal place, also of a maximised or minimised window.
  const RECT& r = place.rcNormalPosition;
  try {
    tarn::ProfileFile file(settingsPath_);
    settings::Write(file, settings::kLogsWindowLeft, r.left);
    settings::Write(file, settings::kLogsWindowTop, r.top);
    settings::Write(file, settings::kLogsWindowWidth, r.right - r.left);
    settings::Write(file, settings::kLogsWindowHeight, r.bottom - r.top);
  } catch (const std::exception&) {
    // A place that cannot be kept is only a place: the window opens centred next time.
  }
}

void TfLogs::Open(std::optional<tarn::ServerId> server) {
  for (size_t i = 0; i < chkSources.size(); ++i) {
    // Without a server every box is ticked; with one, only the box at its source index. The filter
    // is set alongside because the branch for a hidden window uses filter_ without reading the
    // boxes again.
    const bool shown = !server || i == tarn::SourceOf(*server);
    chkSources[i]->SetChecked(shown);
    filter_.SetSourceShown(i, shown);
  }
  if (!Visible()) {
    // list_ works on the store inside feed_, so the feed is made first. The search text from the
    // previous opening is still in both filter_ and the edit box.
    feed_ = std::make_unique<tarn::LogFeed>();
    list_ = std::make_unique<tarn::LogList>(feed_->Store());
    list_->Refilter(filter_);
    // Read before Show, so the window appears already filled.
    ReadNew(true);
    Show();
  } else {
    FilterChanged();
    BringToFront();
  }
  if (lvLines.RowCount() > 0) lvLines.ShowRow(lvLines.RowCount() - 1);
  lvLines.SetFocus();
}

void TfLogs::FormCloseQuery(bool& canClose) {
  canClose = true;
  SavePlace();
  // What was read goes with the window: a closed window costs neither memory nor reads.
  lvLines.SetRowCount(0, false);
  // The row count is zero by now, so no drawing asks for old rows. The list goes before the feed
  // whose store it reads.
  list_.reset();
  feed_.reset();
}

void TfLogs::Poll() {
  if (!feed_ || !Visible()) return;
  ReadNew(false);
}

void TfLogs::ReadNew(bool first) {
  // Taken before the read: the store may drop the lines the list still names.
  const bool following = lvLines.LastRowShown();
  const tarn::LogLine* top = list_->At(0);
  // The number is copied because the read below may free the line itself; comparing it afterwards
  // shows whether the top row is still the same.
  const uint64_t firstShown = top ? top->number : 0;
  // With no new lines there is nothing to update, but the first read goes on so that the row count
  // is set even for empty files.
  if (feed_->Read(files_(), ClockText()) == 0 && !first) return;
  if (!list_->Update(filter_) && !first) return;
  // Rows dropped at the top move every row up: all of them are drawn again.
  const bool dropped = list_->Size() && list_->At(0)->number != firstShown;
  lvLines.SetRowCount(list_->Size(), !dropped && !first);
  // Scrolls only when the last row was in view before the read, so a user reading older lines is
  // not pulled away.
  if (following && list_->Size()) lvLines.ShowRow(list_->Size() - 1);
}

void TfLogs::FilterChanged() {
  for (size_t i = 0; i < chkSources.size(); ++i)
    filter_.SetSourceShown(i, chkSources[i]->Checked());
  filter_.SetSearch(edFind.Text());
  // While the window is closed only the filter changes; the next Open applies it to its new list.
  if (!list_) return;
  list_->Refilter(filter_);
  lvLines.SetRowCount(list_->Size(), false);
  if (list_->Size()) lvLines.ShowRow(list_->Size() - 1);
}

std::string TfLogs::CellText(size_t row, int column) const {
  const tarn::LogLine* line = list_ ? list_->At(row) : nullptr;
  if (!line) return {};
  switch (column) {
    case 0:
      return line->time;
    case 1:
      // A source number beyond the known names gives an empty cell instead of reading past the
      // vector.
      return line->source < sourceNames_.size() ? sourceNames_[line->source] : std::string();
    default:
      return line->text;
  }
}

int TfLogs::RowImage(size_t row) const {
  const tarn::LogLine* line = list_ ? list_->At(row) : nullptr;
  if (!line) return -1;
  switch (line->level) {
    case tarn::LogLevel::Error:
      return kErrorImage;
    case tarn::LogLevel::Warning:
      return kWarningImage;
    default:
      return -1;
  }
}

// Red and amber on the list's white; in high contrast the theme's own text colour, the
// pictures alone telling the levels.
COLORREF TfLogs::RowColor(size_t row) const {
  const tarn::LogLine* line = list_ ? list_->At(row) : nullptr;
  if (!line || line->level == tarn::LogLevel::Plain || ui::HighContrast()) return CLR_DEFAULT;
  return line->level == tarn::LogLevel::Error ? RGB(192, 0, 0) : RGB(160, 96, 0);
}

void TfLogs::CopySelected() {
  if (!list_) return;
  // These pointers lead into the feed's store, which a later read may trim, so the text is built
  // at once and none is kept. An empty selection leaves the clipboard alone.
  std::vector<const tarn::LogLine*> lines;
  for (size_t row : lvLines.SelectedRows())
    if (const tarn::LogLine* line = list_->At(row)) lines.push_back(line);
  if (!lines.empty()) ui::CopyToClipboard(Handle(), tarn::CopyText(lines, sourceNames_));
}

void TfLogs::ShowMenu(POINT screen) {
  const int row = lvLines.CurrentRow();
  // A negative row means no current one and is tested before the cast, which would turn -1 into a
  // huge index. A line found here also means that feed_ exists, as the two objects live together.
  const tarn::LogLine* line = list_ && row >= 0 ? list_->At(static_cast<size_t>(row)) : nullptr;
  popLines.Enable(kCmdCopy, line != nullptr);
  popLines.Enable(kCmdOpenFile, line && feed_->FilePath(line->file));
  popLines.Popup(screen.x, screen.y, Handle());
}

void TfLogs::OpenSelectedFile() {
  // A poll can change the rows while the menu is open, so the row and its file are looked up
  // again.
  const int row = lvLines.CurrentRow();
  const tarn::LogLine* line = list_ && row >= 0 ? list_->At(static_cast<size_t>(row)) : nullptr;
  if (!line) return;
  if (const std::optional<std::string> path = feed_->FilePath(line->file)) openFile_(*path);
}

std::unique_ptr<TfLogs> CreateLogs() {
  // The callbacks keep this pointer, so the main window must exist now and outlive the logs
  // window.
  TfMain* main = fMain;
  auto logs = std::make_unique<TfLogs>([main] { return main->LogFiles(); },
                                       [main](const std::string& path) { main->OpenFile(path); },
                                       main->AppDir() + settings::kFileName);
  if (auto* app = ui::Application::Current()) app->CreateForm(*logs);
  return logs;
}
