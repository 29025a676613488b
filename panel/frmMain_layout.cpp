// The main window's making: its pictures, its controls as laid out with the command each one
// runs, its fit to a new DPI, and the drag by its background.
#include <utility>

#include "core/project.h"
#include "panel/commands.h"
#include "panel/frmMain.h"
#include "panel/resource_ids.h"
#include "ui/application.h"
#include "ui/dpi.h"

// Builds the main window in two steps: the constructor sets up the control core, tray icon and
// timer, then CreateControls makes the child controls from small tables and fills the menus.
// Buttons and the link only pass a command id to RunCommand, so its guard covers them; the tray
// clicks and the button popups bypass it and test accepting_ themselves. Server icons are loaded
// before an image takes their handles, both at creation and after a DPI change. The destructor
// detaches what could still call back into the form.
TfMain* fMain = nullptr;

namespace {

using namespace panel;

HICON LoadIconPicture(int id, int size) {
  return ui::LoadIconAtSize(GetModuleHandleW(nullptr), id, size);
}

// A free function because the base class is initialised before any member exists. The client size
// is repeated by the background image in CreateControls, so change both together.
ui::FormArgs MainArgs() {
  ui::FormArgs args;
  args.className = TfMain::kClassName;
  args.caption = "Tarnwick - Панель управления";
  args.clientWidth = 304;
  args.clientHeight = 165;
  args.border = ui::BorderStyle::Single;
  args.fontFace = "Tahoma";
  args.fontHeight = 11;
  // FormCreate places the window once it has read the saved position.
  args.position = ui::FormPosition::Explicit;
  return args;
}

}  // namespace

// Members are initialised in the order of their declaration, and the order matters: control_ takes
// platform_ and appDir_ (the parameter is already moved from), and MainTrayIcon takes the handle
// that trayPicture_ holds.
TfMain::TfMain(std::string appDir)
    : ui::Form(MainArgs()),
      appDir_(std::move(appDir)),
      platform_([] { if (auto* app = ui::Application::Current()) app->ProcessMessages(); },
                [] {
                  // Having no application object counts as terminated.
                  auto* app = ui::Application::Current();
                  return app == nullptr || app->Terminated();
                }),
      control_(platform_, appDir_),
      // The notification area is at the system's DPI.
      trayPicture_(LoadIconPicture(IDI_TARNPANEL,
                                   ui::SystemMetricForDpi(SM_CXSMICON, ui::SystemDpi()))),
      MainTrayIcon(kTrayCallbackMessage, trayPicture_.Get()),
      MainTimer(1000) {
  MainTimer.OnTimer = [this] { MainTimerTimer(); };
  // Tray clicks do not pass through RunCommand, so the accepting_ test is made here.
  MainTrayIcon.OnClick = [this] {
    if (accepting_) MainTrayIconClick();
  };
  MainTrayIcon.OnBalloonClick = [this] {
    if (accepting_) MainTrayIconBalloonClick();
  };
  MainTrayIcon.OnMenuOpening = [this] { UpdateFileItems(); };
}

// Members are destroyed in reverse order, so the controls go before control_; taking the display
// away first keeps the core from showing state on them. fMain is cleared only if it still points
// at this form.
TfMain::~TfMain() {
  MainTimer.SetEnabled(false);
  MainTrayIcon.Menu = nullptr;
  control_.SetDisplay(nullptr);
  if (fMain == this) fMain = nullptr;
}

// Replaces the handles held by the three icon members; an image already showing one must be given
// the new handle afterwards, as FormDpiChanged does.
void TfMain::LoadServerIcons() {
  const int size = Scale(32);
  apachePicture_.Reset(LoadIconPicture(IDI_APACHE, size));
  mySqlPicture_.Reset(LoadIconPicture(IDI_MYSQL, size));
  ftpServPicture_.Reset(LoadIconPicture(IDI_FTPSERV, size));
}

// Moves the link left only when it is too wide. The limit is 297, so from its left of 201 a width
// of 96 still fits, while 110 would move it to 187.
void TfMain::FitLink() {
  // The address ends at the bevel's right end at most, whatever the font makes of its width.
  const int linkRight = 8 + 289;
  if (lblQuorvel.Left() + lblQuorvel.Width() > linkRight)
    lblQuorvel.SetBounds(linkRight - lblQuorvel.Width(), 144, lblQuorvel.Width(),
                         lblQuorvel.Height());
}

void TfMain::FormDpiChanged() {
  LoadServerIcons();
  imgApache.SetIcon(apachePicture_.Get());
  imgMySQL.SetIcon(mySqlPicture_.Get());
  imgFtpServer.SetIcon(ftpServPicture_.Get());
  FitLink();
}

void TfMain::CreateControls() {
  LoadServerIcons();
  imgBackground.Create(*this, ui::ControlArgs(0, 0, 304, 165),
                       ui::Image::Options{}.Stretched().Background());

  struct ServerRow {
    ui::Panel& panel;
    ui::Image& image;
    HICON icon;
    ui::Label& name;
    const char* caption;
    int nameTop;
    ui::Label& status;
    int top;
  };
  // The icon handles are copied into the table here, so LoadServerIcons must have run. The
  // positions of image, name and status are relative to their row's panel.
  ServerRow rows[] = {
      {pnlApache, imgApache, apachePicture_.Get(), lblApache, "Apache", 1, lblApacheStatus, 8},
      {pnlMySql, imgMySQL, mySqlPicture_.Get(), lblMySql, "MySQL", 1, lblMySqlStatus, 51},
      {pnlFtpServer, imgFtpServer, ftpServPicture_.Get(), lblFtpServer, "SlimFTP", 2,
       lblFtpServStatus, 94},
  };
  for (ServerRow& row : rows) {
    row.panel.Create(*this, ui::ControlArgs(8, row.top, 129, 37));
    row.image.Create(*this, ui::ControlArgs(6, 3, 32, 32).In(row.panel));
    row.image.SetIcon(row.icon);
    row.name.Create(
        *this, ui::ControlArgs(44, row.nameTop, 0, 0, row.caption).In(row.panel).Font("Tahoma", 21),
        ui::Label::Options{}.Transparent().AutoSize());
    // Each status starts with the stopped look, until the core reports another through
    // ShowServerLook.
    const tarn::ServerLook stopped = tarn::LookOf(false);
    row.status.Create(
        *this, ui::ControlArgs(44, 24, 0, 0, stopped.word).In(row.panel),
        ui::Label::Options{}.Colored(ui::Color(stopped.colour)).Transparent().AutoSize());
  }

  // Created in the keyboard focus order.
  struct ButtonRow {
    ui::Button& button;
    int left, top, height;
    const char* caption;
    unsigned command;
  };
  const ButtonRow buttons[] = {
      {bbApache, 143, 8, 37, "Запуск", kCmdApacheButton},
      {bbMySql, 143, 51, 37, "Запуск", kCmdMySqlButton},
      {bbFtpServ, 143, 93, 37, "Запуск", kCmdFtpServButton},
      {bbLocalhost, 223, 8, 26, "localhost", kCmdLocalhost},
      {bbPhpMyAdmin, 223, 40, 25, "phpMyAdmin", kCmdPhpMyAdmin},
      {bbMySQLClient, 223, 74, 25, "MySQL Client", kCmdMySqlClient},
      {bbExit, 223, 105, 25, "Выход", kCmdExit},
  };
  for (const ButtonRow& row : buttons) {
    row.button.Create(*this,
                      ui::ControlArgs(row.left, row.top, 74, row.height, row.caption).TabStop());
    // Copied by value, since the table is gone by the time a click arrives.
    const unsigned command = row.command;
    row.button.OnClick = [this, command] { RunCommand(command); };
  }

  bevBottom.Create(*this, ui::ControlArgs(8, 136, 289, 2));
  lblVersion.Create(*this, ui::ControlArgs(8, 144, 0, 0, "Quorvel Team"),
                    ui::Label::Options{}.Transparent().AutoSize());
  lblQuorvel.Create(
      *this, ui::ControlArgs(201, 144, 0, 0, tarn::kProjectHost).Font("Tahoma", 11),
      ui::Label::Options{}
          .Colored(ui::Color::System(COLOR_HIGHLIGHT))
          .Transparent()
          .AutoSize()
          .Link());
  // Only after Create has the label its automatic width to measure.
  FitLink();
  lblQuorvel.OnClick = [this] { RunCommand(kCmdProjectSite); };
  lblQuorvel.OnMouseMove = [this] { lblQuorvelMouseMove(); };
  lblQuorvel.OnMouseLeave = [this] { lblQuorvelMouseLeave(); };

  BuildMenus();
  // A right click on a server's button opens its popup.
  const std::pair<ui::Button*, ui::PopupMenu*> popups[] = {
      {&bbApache, &popRestartMenu}, {&bbMySql, &popRestartMySQL}, {&bbFtpServ, &popRestartFtpServ}};
  // The lambda copies the menu pointer, which points at a member of the form and so outlives this
  // local array.
  for (auto [button, menu] : popups)
    button->OnRightClick = [this, menu = menu](POINT at) {
      if (!accepting_) return;
      UpdateFileItems();
      menu->Popup(at.x, at.y, Handle());
    };
}

// Any button starts the drag. The capture is released first so that the system's own move handling
// can take the mouse.
void TfMain::FormMouseDown(ui::MouseButton, int, int) {
  ReleaseCapture();
  SendMessageW(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TfMain::lblQuorvelMouseMove() { lblQuorvel.SetFontColor(ui::Color::System(COLOR_HOTLIGHT)); }

// Puts back the colour the link was created with.
void TfMain::lblQuorvelMouseLeave() {
  lblQuorvel.SetFontColor(ui::Color::System(COLOR_HIGHLIGHT));
}
