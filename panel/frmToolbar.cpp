#include "panel/frmToolbar.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "core/profile.h"
#include "core/settings.h"
#include "panel/status_view.h"
#include "panel/toolbar_pictures.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/work_area.h"

TfToolbar* fToolbar = nullptr;

namespace {

constexpr UINT kMnuOnTop = 1;

ui::FormArgs ToolbarArgs() {
  ui::FormArgs args;
  args.className = TfToolbar::kClassName;
  args.caption = "Панель инструментов";
  args.clientWidth = 218;
  args.clientHeight = 41;
  args.border = ui::BorderStyle::None;
  args.toolWindow = true;
  args.topMost = true;
  args.layered = true;
  args.background = ui::Color(RGB(255, 128, 0));
  args.position = ui::FormPosition::Explicit;
  return args;
}

HBITMAP LoadPicture(int id) {
  HINSTANCE instance = ui::Application::Current() ? ui::Application::Current()->Instance()
                                                  : GetModuleHandleW(nullptr);
  return static_cast<HBITMAP>(
      LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

// The background: orange, lighter at the top, 41 rows high, centred in the window, with a groove
// between each two groups of buttons. Drawn rather than stored as a picture, which took 35 KB
// of the program. The colours are those of a picture made of four samples per row.
constexpr int kBackgroundRows = 41;
// Client columns of the grooves' dark edges; the light edge lies right beside each.
constexpr int kGrooveColumns[] = {104, 176};
constexpr int kGrooveTop = 9, kGrooveBottom = 32;

COLORREF BackgroundRowColour(int row) {
  const int top[3] = {255, 170, 70}, bottom[3] = {235, 110, 0};
  int channel[3];
  for (int i = 0; i < 3; ++i) {
    int sum = 0;
    for (int sample = 0; sample < 4; ++sample) {
      const double y = row + (sample + 0.5) / 4;
      sum += static_cast<int>(top[i] + (bottom[i] - top[i]) * (y / kBackgroundRows));
    }
    // The mean of the four, halves rounded to even.
    int mean = sum / 4;
    const int rest = sum % 4;
    if (rest > 2 || (rest == 2 && mean % 2 == 1)) ++mean;
    channel[i] = mean;
  }
  return RGB(channel[0], channel[1], channel[2]);
}

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  const RECT box{left, top, right, bottom};
  ui::Brush brush(CreateSolidBrush(colour));
  FillRect(dc, &box, brush.Get());
}

}  // namespace

struct TfToolbar::ButtonRow {
  ui::FlatButton TfToolbar::*button;
  int left;
  const char* name;  // never drawn; it names the button for screen readers
  int glyph;         // the picture at 100 %; those at 150 % and 200 % follow the row's order
  void (TfToolbar::*handler)();
  unsigned command;  // the main window's command it runs, greyed with it; 0: the toolbar's own
};

// The three server commands 32 pixels apart, then a step of 40 to the two shortcuts and another
// to the close button.
const TfToolbar::ButtonRow TfToolbar::kButtons[6] = {
    {&TfToolbar::sbStartAll, 8, "Запустить все", IDB_TOOLBAR_STARTALL,
     &TfToolbar::sbStartAllClick, panel::kCmdStartAll},
    {&TfToolbar::sbStopAll, 40, "Остановить все", IDB_TOOLBAR_STOPALL,
     &TfToolbar::sbStopAllClick, panel::kCmdStopAll},
    {&TfToolbar::sbRestartAll, 72, "Перезапустить все", IDB_TOOLBAR_RESTARTALL,
     &TfToolbar::sbRestartAllClick, panel::kCmdRestartAll},
    {&TfToolbar::sbHomeFolder, 112, "Открыть папку виртуальных хостов", IDB_TOOLBAR_HOMEFOLDER,
     &TfToolbar::sbHomeFolderClick, panel::kCmdFolderVhosts},
    {&TfToolbar::sbWebAdmin, 144, "Открыть http://localhost", IDB_TOOLBAR_WEBADMIN,
     &TfToolbar::sbWebAdminClick, panel::kCmdLocalhost},
    {&TfToolbar::sbExit, 184, "Закрыть панель", IDB_TOOLBAR_EXIT, &TfToolbar::sbExitClick, 0},
};

TfToolbar::TfToolbar(std::string appDir, panel::CommandRunner runCommand)
    : ui::Form(ToolbarArgs()), appDir_(std::move(appDir)), runCommand_(std::move(runCommand)) {
  fToolbar = this;
}

TfToolbar::~TfToolbar() {
  if (fToolbar == this) fToolbar = nullptr;
}

void TfToolbar::CreateControls() {
  HINSTANCE instance = ui::Application::Current() ? ui::Application::Current()->Instance()
                                                  : GetModuleHandleW(nullptr);
  for (int i = 0; i < 6; ++i) {
    glyphs_[i][0].Reset(LoadPicture(kButtons[i].glyph));
    // Run-length encoded: loaded as the screen's bitmaps, which is all a keyed glyph needs.
    for (int size = 1; size < 3; ++size) {
      const int id = (size == 1 ? IDB_TOOLBAR_GLYPHS_150 : IDB_TOOLBAR_GLYPHS_200) + i;
      glyphs_[i][size].Reset(static_cast<HBITMAP>(
          LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0)));
    }
  }
  auto glyph = [this](int i) {
    return std::vector<HBITMAP>{glyphs_[i][0].Get(), glyphs_[i][1].Get(), glyphs_[i][2].Get()};
  };

  for (int i = 0; i < 6; ++i) {
    const ButtonRow& row = kButtons[i];
    ui::FlatButton& button = this->*row.button;
    button.Create(*this, ui::ControlArgs(row.left, 8, 25, 25, row.name), glyph(i));
    const auto handler = row.handler;
    button.OnClick = [this, handler] { (this->*handler)(); };
    tips_.Add(button);
  }

  popMenu.Add(kMnuOnTop, "Выше всех", [this] {
    popMenu.Check(kMnuOnTop, !popMenu.IsChecked(kMnuOnTop));
    mnuOnTopClick();
  });
}

void TfToolbar::FormCreate() {
  tarn::ProfileFile file(appDir_ + tarn::settings::kFileName);
  // A place no monitor shows any more would leave the toolbar out of reach.
  const int left = tarn::settings::Read(file, tarn::settings::kToolbarLeft);
  const int top = tarn::settings::Read(file, tarn::settings::kToolbarTop);
  const RECT shown = ui::FitToWorkArea(RECT{left, top, left + Width(), top + Height()});
  SetPosition(shown.left, shown.top);
  const bool onTop = tarn::settings::Read(file, tarn::settings::kToolbarOnTop);
  popMenu.Check(kMnuOnTop, onTop);
  // An unchecked item means a normal window from the start.
  if (!onTop) SetTopMost(false);
  SetAlpha(250);
  setRoundEdges();
  if (!tarn::settings::Read(file, tarn::settings::kToolbarHidden)) Show();
}

void TfToolbar::ShowCommandEnabled(unsigned id, bool enabled) {
  for (const ButtonRow& row : kButtons)
    if (row.command == id) panel::ShowEnabled(this->*row.button, enabled);
}

bool TfToolbar::OnTop() const { return popMenu.IsChecked(kMnuOnTop); }

void TfToolbar::setRoundEdges() {
  RECT client;
  GetClientRect(Handle(), &client);
  const int corner = Scale(20);
  ui::Region region(CreateRoundRectRgn(0, 0, client.right, client.bottom, corner, corner));
  // The system owns the region from here on.
  if (region && SetWindowRgn(Handle(), region.Get(), TRUE)) region.Release();
}

void TfToolbar::FormDpiChanged() { setRoundEdges(); }

void TfToolbar::PaintBackground(HDC dc) {
  RECT client;
  GetClientRect(Handle(), &client);
  // Rows and grooves as laid out at 96 dpi, each stretched to the form's DPI.
  if (ui::HighContrast()) {
    // The system's face alone: the orange rows and grooves would fight the theme's colours.
    FillRect(dc, &client, BackgroundBrush());
    return;
  }
  const int rows = Scale(kBackgroundRows);
  const int top = (client.bottom - rows) / 2;
  if (client.bottom > rows) {
    ui::Brush fill(CreateSolidBrush(BackgroundColor()));
    FillRect(dc, &client, fill.Get());
  }
  for (int y = 0; y < rows; ++y)
    FillBox(dc, 0, top + y, client.right, top + y + 1,
            BackgroundRowColour(y * kBackgroundRows / rows));
  const int edge = Scale(1);
  for (int x : kGrooveColumns) {
    const int left = Scale(x);
    const int grooveTop = top + Scale(kGrooveTop), grooveBottom = top + Scale(kGrooveBottom);
    FillBox(dc, left, grooveTop, left + edge, grooveBottom, RGB(170, 80, 0));
    FillBox(dc, left + edge, grooveTop, left + 2 * edge, grooveBottom, RGB(255, 200, 130));
  }
}

void TfToolbar::FormPaint(HDC dc) {
  PaintBackground(dc);
  KeepOnTop();
}

void TfToolbar::KeepOnTop() {
  // Only while "Выше всех" is checked: unchecked, the toolbar stays a normal window.
  if (!OnTop()) return;
  SetWindowPos(Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TfToolbar::FormMouseDown(ui::MouseButton button, int, int) {
  if (button == ui::MouseButton::Left) {
    // The system's move loop ends with the left button's release, so only that button hands
    // the drag to it.
    ReleaseCapture();
    SendMessageW(Handle(), WM_SYSCOMMAND, 0xF012, 0);
    return;
  }
  // Right and middle: the pointer moves the window once it leaves the press's drag rectangle;
  // released before that, the right button opens the menu.
  tracking_ = Tracking{};
  tracking_.active = true;
  tracking_.rightButton = button == ui::MouseButton::Right;
  GetCursorPos(&tracking_.pressAt);
  RECT window;
  GetWindowRect(Handle(), &window);
  tracking_.windowAt = POINT{window.left, window.top};
  SetCapture(Handle());
}

void TfToolbar::StopTracking() {
  tracking_ = Tracking{};
  if (GetCapture() == Handle()) ReleaseCapture();
}

void TfToolbar::FormMouseMove(int, int) {
  if (!tracking_.active) return;
  POINT now;
  GetCursorPos(&now);
  const int dx = now.x - tracking_.pressAt.x, dy = now.y - tracking_.pressAt.y;
  if (!tracking_.dragging &&
      (abs(dx) > ui::SystemMetricForDpi(SM_CXDRAG, Dpi()) ||
       abs(dy) > ui::SystemMetricForDpi(SM_CYDRAG, Dpi())))
    tracking_.dragging = true;
  if (tracking_.dragging)
    SetWindowPos(Handle(), nullptr, tracking_.windowAt.x + dx, tracking_.windowAt.y + dy, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TfToolbar::FormMouseUp(ui::MouseButton button, int, int) {
  // The left button's drag belongs to the system's move loop.
  if (button == ui::MouseButton::Left || !tracking_.active) return;
  const bool menuClick =
      button == ui::MouseButton::Right && tracking_.rightButton && !tracking_.dragging;
  StopTracking();
  if (menuClick) {
    POINT at;
    GetCursorPos(&at);
    OpenMenu(at);
  }
}

void TfToolbar::FormCaptureLost() {
  if (tracking_.active) StopTracking();
}

// The menu key: the menu opens at the window's corner.
void TfToolbar::FormContextMenu(POINT screen) { OpenMenu(screen); }

void TfToolbar::FormPrintClient(HDC dc) {
  // The flat buttons draw the background around their glyphs this way.
  PaintBackground(dc);
}

void TfToolbar::OpenMenu(POINT screen) { popMenu.Popup(screen.x, screen.y, Handle()); }

void TfToolbar::mnuOnTopClick() {
  SetTopMost(OnTop());
  setRoundEdges();
  Show();
}

void TfToolbar::sbStartAllClick() { runCommand_(panel::kCmdStartAll); }
void TfToolbar::sbStopAllClick() { runCommand_(panel::kCmdStopAll); }
void TfToolbar::sbRestartAllClick() { runCommand_(panel::kCmdRestartAll); }
void TfToolbar::sbHomeFolderClick() { runCommand_(panel::kCmdFolderVhosts); }
void TfToolbar::sbWebAdminClick() { runCommand_(panel::kCmdLocalhost); }
void TfToolbar::sbExitClick() { Close(); }

std::unique_ptr<TfToolbar> CreateToolbar(std::string appDir, panel::CommandRunner runCommand) {
  auto form = std::make_unique<TfToolbar>(std::move(appDir), std::move(runCommand));
  ui::Application::Current()->CreateForm(*form);
  return form;
}
