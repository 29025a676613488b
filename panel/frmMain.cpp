/*
 * Turns button clicks, tray commands and a one-second timer into calls on control_, which detects,
 * starts and stops three local servers and reports back through the Show methods here. FormCreate
 * loads config.ini, runs the first detection and starts the timer; StartupFinished then lets user
 * commands in by setting accepting_. BeginExit shuts them out again, and Shutdown makes a last
 * poll, stops the servers if so configured and saves the window places. Polls can nest inside a
 * running start or stop, so activities_ and looks_ keep what is shown apart from what was found.
 * The arrays, menus and command ids share one server order: Apache, MySQL, SlimFTP.
 */
#include "panel/frmMain.h"

#include <shellapi.h>

#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/fileio.h"
#include "core/log_tail.h"
#include "core/project.h"
#include "core/settings.h"
#include "core/text.h"
#include "panel/commands.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "panel/resource_ids.h"
#include "panel/status_view.h"
#include "ui/application.h"
#include "ui/dpi.h"
#include "ui/work_area.h"

TfMain* fMain = nullptr;

namespace {

using tarn::ServerId;
using namespace panel;
namespace settings = tarn::settings;

const char* const kRefuseApache = "Необходимо запустить Apache.";
const char* const kRefuseApacheMySql = "Необходимо запустить Apache и MySQL.";
const char* const kRefuseMySql = "Необходимо запустить MySQL.";

HICON LoadIconPicture(int id, int size) {
  return ui::LoadIconAtSize(GetModuleHandleA(nullptr), id, size);
}

// 32-bit pictures keep their alpha only as a DIB section. Menus are drawn at the system's DPI.
HBITMAP LoadMenuPicture(int id) {
  ui::Bitmap designed(static_cast<HBITMAP>(LoadImageA(
      GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  const int dpi = ui::SystemDpi();
  // At the design DPI the loaded picture is handed over as it is, and a failed load passes on as
  // null. Otherwise a scaled copy is returned and the loaded one is freed here; at one and a half
  // times the design DPI, 16 pixels become 24.
  if (dpi == ui::kDesignDpi || !designed) return designed.Release();
  BITMAP info{};
  GetObjectA(designed.Get(), sizeof info, &info);
  return ui::ScaledPicture({designed.Get()}, ui::Scale(info.bmWidth, dpi),
                           ui::Scale(info.bmHeight, dpi));
}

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

// Each value is the position of its resource in kMenuPictureIds and of the loaded bitmap in
// menuPictures_, so an item added here needs its id at the same place there.
enum MenuPicture {
  kPicMainWindow, kPicStartAll, kPicStopAll, kPicRestartAll, kPicRestoreHosts, kPicTools,
  kPicApache, kPicMySql, kPicFtpServ, kPicConfig, kPicAbout,
};
constexpr int kMenuPictureIds[] = {
    IDB_MENU_MAINWINDOW, IDB_MENU_STARTALL, IDB_MENU_STOPALL, IDB_MENU_RESTARTALL,
    IDB_MENU_RESTOREHOSTS, IDB_MENU_TOOLS, IDB_MENU_APACHE, IDB_MENU_MYSQL,
    IDB_MENU_FTPSERV, IDB_MENU_CONFIG, IDB_MENU_ABOUT,
};

// A dialog asked for while it is already open comes to the front instead of nesting.
template <typename Dialog>
void ShowModalOrFront(Dialog* dialog) {
  // The dialogs are reached through global pointers, which may be null; the request is then
  // dropped.
  if (!dialog) return;
  // A dialog type not derived from ui::Form need not have Visible or BringToFront; for it this
  // block is not compiled and ShowModal is called directly.
  if constexpr (std::is_base_of_v<ui::Form, Dialog>) {
    if (dialog->Visible()) {
      dialog->BringToFront();
      return;
    }
  }
  dialog->ShowModal();
}

}  // namespace

// Members are built in the order the class declares them. control_ takes platform_ and appDir_,
// and the tray icon takes trayPicture_, so those have to be declared earlier. The parameter appDir
// is moved from at once; use appDir_ after that.
TfMain::TfMain(std::string appDir)
    : ui::Form(MainArgs()),
      appDir_(std::move(appDir)),
      platform_([] { if (auto* app = ui::Application::Current()) app->ProcessMessages(); },
                [] {
                  auto* app = ui::Application::Current();
                  // Having no application object counts as terminated, so the asker is told to end
                  // and not to go on.
                  return app == nullptr || app->Terminated();
                }),
      control_(platform_, appDir_),
      // The notification area is at the system's DPI.
      trayPicture_(LoadIconPicture(IDI_TARNPANEL,
                                   ui::SystemMetricForDpi(SM_CXSMICON, ui::SystemDpi()))),
      MainTrayIcon(kTrayCallbackMessage, trayPicture_.Get()),
      MainTimer(1000) {
  for (size_t i = 0; i < std::size(kMenuPictureIds); ++i)
    menuPictures_[i].Reset(LoadMenuPicture(kMenuPictureIds[i]));
  MainTimer.OnTimer = [this] { MainTimerTimer(); };
  // The click handlers do not test accepting_ themselves, so it is tested here. Opening the menu
  // needs no such test: it only refreshes which log items are enabled.
  MainTrayIcon.OnClick = [this] {
    if (accepting_) MainTrayIconClick();
  };
  MainTrayIcon.OnBalloonClick = [this] {
    if (accepting_) MainTrayIconBalloonClick();
  };
  MainTrayIcon.OnMenuOpening = [this] { UpdateErrorLogItems(); };
}

TfMain::~TfMain() {
  // The timer, the tray menu and the display pointer all lead back into this object, so they are
  // cut before its members are destroyed.
  MainTimer.SetEnabled(false);
  MainTrayIcon.Menu = nullptr;
  control_.SetDisplay(nullptr);
  if (fMain == this) fMain = nullptr;
}

void TfMain::LoadServerIcons() {
  const int size = Scale(32);
  apachePicture_.Reset(LoadIconPicture(IDI_APACHE, size));
  mySqlPicture_.Reset(LoadIconPicture(IDI_MYSQL, size));
  ftpServPicture_.Reset(LoadIconPicture(IDI_FTPSERV, size));
}

void TfMain::FitLink() {
  // The address ends at the bevel's right end at most, whatever the font makes of its width.
  const int linkRight = 8 + 289;
  if (lblQuorvel.Left() + lblQuorvel.Width() > linkRight)
    lblQuorvel.SetBounds(linkRight - lblQuorvel.Width(), 144, lblQuorvel.Width(),
                         lblQuorvel.Height());
}

void TfMain::FormDpiChanged() {
  LoadServerIcons();
  // LoadServerIcons has just replaced the icons, so the images must get the new handles before
  // they draw again.
  imgApache.SetIcon(apachePicture_.Get());
  imgMySQL.SetIcon(mySqlPicture_.Get());
  imgFtpServer.SetIcon(ftpServPicture_.Get());
  FitLink();
}

void TfMain::CreateControls() {
  LoadServerIcons();
  imgBackground.Create(*this, ui::ControlArgs(0, 0, 304, 165),
                       ui::Image::Options{}.Stretched().Background());

  // Holds references to the form's own controls, so one loop can build the three rows, which
  // differ only in the values listed below.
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
    // Each row starts out as stopped; the first detection in FormCreate brings the real state.
    const tarn::ServerLook stopped = tarn::LookOf(false);
    row.status.Create(
        *this, ui::ControlArgs(44, 24, 0, 0, stopped.word).In(row.panel),
        ui::Label::Options{}.Colored(ui::Color(stopped.colour)).Transparent().AutoSize());
  }

  // Created in the keyboard focus order.
  bbApache.Create(*this, ui::ControlArgs(143, 8, 74, 37, "Запуск").TabStop());
  bbMySql.Create(*this, ui::ControlArgs(143, 51, 74, 37, "Запуск").TabStop());
  bbFtpServ.Create(*this, ui::ControlArgs(143, 93, 74, 37, "Запуск").TabStop());
  bbLocalhost.Create(*this, ui::ControlArgs(223, 8, 74, 26, "localhost").TabStop());
  bbPhpMyAdmin.Create(*this, ui::ControlArgs(223, 40, 74, 25, "phpMyAdmin").TabStop());
  bbMySQLClient.Create(*this, ui::ControlArgs(223, 74, 74, 25, "MySQL Client").TabStop());
  bbExit.Create(*this, ui::ControlArgs(223, 105, 74, 25, "Выход").TabStop());

  // FitLink repeats this left edge and width as plain numbers, so a change here has to be made
  // there too.
  bevBottom.Create(*this, ui::ControlArgs(8, 136, 289, 2));
  lblVersion.Create(*this, ui::ControlArgs(8, 144, 0, 0, "Quorvel Team"),
                    ui::Label::Options{}.Transparent().AutoSize());
  lblQuorvel.Create(
      *this, ui::ControlArgs(201, 144, 0, 0, tarn::kProjectHost).Font("Tahoma", 11),
      ui::Label::Options{}.Colored(ui::Color::System(COLOR_HIGHLIGHT)).Transparent().AutoSize());
  FitLink();

  bbApache.OnClick = Command(&TfMain::bbApacheClick);
  bbMySql.OnClick = Command(&TfMain::bbMySqlClick);
  bbFtpServ.OnClick = Command(&TfMain::bbFtpServClick);
  bbLocalhost.OnClick = Command(&TfMain::bbLocalhostClick);
  bbPhpMyAdmin.OnClick = Command(&TfMain::bbPhpMyAdminClick);
  bbMySQLClient.OnClick = Command(&TfMain::bbMySQLClientClick);
  bbExit.OnClick = Command(&TfMain::mnuExitClick);
  lblQuorvel.OnClick = Command(&TfMain::lblQuorvelClick);
  lblQuorvel.OnMouseMove = [this] { lblQuorvelMouseMove(); };
  lblQuorvel.OnMouseLeave = [this] { lblQuorvelMouseLeave(); };

  // The button menus have their own command ids but run the same restart handlers as the tray.
  // FormCommand picks one of these three menus from the id.
  popRestartMenu.Add(kCmdApacheButtonRestart, "Перезапустить",
                     Command(&TfMain::mnuApacheRestartClick));
  popRestartMySQL.Add(kCmdMySqlButtonRestart, "Перезапустить",
                      Command(&TfMain::mnuMySqlRestartClick));
  popRestartFtpServ.Add(kCmdFtpServButtonRestart, "Перезапустить",
                        Command(&TfMain::mnuFtpServRestartClick));
  bbApache.OnRightClick = [this](POINT at) {
    if (accepting_) popRestartMenu.Popup(at.x, at.y, Handle());
  };
  bbMySql.OnRightClick = [this](POINT at) {
    if (accepting_) popRestartMySQL.Popup(at.x, at.y, Handle());
  };
  bbFtpServ.OnRightClick = [this](POINT at) {
    if (accepting_) popRestartFtpServ.Popup(at.x, at.y, Handle());
  };

  BuildTrayMenu();
}

// The returned function tests accepting_ at each click, not when it is bound. Buttons created
// before start-up is over therefore come alive by themselves and go dead again in BeginExit.
std::function<void()> TfMain::Command(void (TfMain::*handler)()) {
  return [this, handler] {
    if (accepting_) (this->*handler)();
  };
}

// The handlers are bound without Command's test. The menu itself is the gate: StartupFinished
// hangs it on the tray icon, BeginExit takes it off, and FormCommand tests accepting_ before it
// dispatches.
void TfMain::BuildTrayMenu() {
  auto pic = [this](MenuPicture p) { return menuPictures_[p].Get(); };
  popTray.Add(kCmdMainWindow, "Панель управления", [this] { mnuMainWindowClick(); },
              pic(kPicMainWindow));
  popTray.AddSeparator();
  popTray.Add(kCmdSmallPanel, "\"Плавающая\" панель", [this] { mnuSmallPanelClick(); });
  popTray.AddSeparator();
  popTray.Add(kCmdStartAll, "Запустить все", [this] { mnuStartAllClick(); }, pic(kPicStartAll));
  popTray.Add(kCmdStopAll, "Остановить все", [this] { mnuStopAllClick(); }, pic(kPicStopAll));
  popTray.Add(kCmdRestartAll, "Перезапустить все", [this] { mnuRestartAllClick(); },
              pic(kPicRestartAll));
  popTray.AddSeparator();
  popTray.Add(kCmdRestoreHosts, "Восстановить хосты", [this] { mnuRestoreHostsClick(); },
              pic(kPicRestoreHosts));

  ui::PopupMenu& tools = popTray.AddSubmenu("Управление", pic(kPicTools));
  tools.Add(kCmdLocalhost, "Открыть \"http://localhost\"", [this] { mnuLocalhostClick(); });
  tools.Add(kCmdFolderVhosts, "Открыть \"/vhosts\"", [this] { mnuFolderTarnpanelClick(); });
  tools.AddSeparator();
  tools.Add(kCmdMySqlClient, "Клиент MySQL", [this] { bbMySQLClientClick(); });
  tools.Add(kCmdPhpMyAdmin, "phpMyAdmin", [this] { bbPhpMyAdminClick(); });
  tools.Add(kCmdSypexDumper, "Sypex Dumper", [this] { SypexDumper1Click(); });
  // Despite its name, mnuSep4Click serves a real item: it opens the page with the list of sites.
  tools.Add(kCmdSitesList, "Список сайтов", [this] { mnuSep4Click(); });
  tools.AddSeparator();
  tools.Add(kCmdNewHost, "Создать виртуальный хост...", [this] { N2Click(); });
  popTray.AddSeparator();

  // ShowServerMenu computes the start, stop and restart ids from the server's number, so these
  // three must stay consecutive for each server. The error-log ids form a range of their own.
  ui::PopupMenu& apache = popTray.AddSubmenu("Apache", pic(kPicApache));
  apache.Add(kCmdApacheStart, "Запустить", [this] { mnuApacheStartClick(); });
  apache.Add(kCmdApacheStop, "Остановить", [this] { mnuApacheStopClick(); });
  apache.Add(kCmdApacheRestart, "Перезапустить", [this] { mnuApacheRestartClick(); });
  apache.Add(kCmdApacheErrorLog, "Журнал ошибок", [this] { mnuApacheErrorLogClick(); });
  ui::PopupMenu& mySql = popTray.AddSubmenu("MySQL", pic(kPicMySql));
  mySql.Add(kCmdMySqlStart, "Запустить", [this] { mnuMySqlStartClick(); });
  mySql.Add(kCmdMySqlStop, "Остановить", [this] { mnuMySqlStopClick(); });
  mySql.Add(kCmdMySqlRestart, "Перезапустить", [this] { mnuMySqlRestartClick(); });
  mySql.Add(kCmdMySqlErrorLog, "Журнал ошибок", [this] { mnuMySqlErrorLogClick(); });
  ui::PopupMenu& ftpServ = popTray.AddSubmenu("SlimFTP", pic(kPicFtpServ));
  ftpServ.Add(kCmdFtpServStart, "Запустить", [this] { mnuFtpServStartClick(); });
  ftpServ.Add(kCmdFtpServStop, "Остановить", [this] { mnuFtpServStopClick(); });
  ftpServ.Add(kCmdFtpServRestart, "Перезапустить", [this] { mnuFtpServRestartClick(); });
  ftpServ.Add(kCmdFtpServErrorLog, "Журнал ошибок", [this] { mnuFtpServErrorLogClick(); });
  popTray.AddSeparator();

  popTray.Add(kCmdConfig, "Настройки...", [this] { mnuConfigClick(); }, pic(kPicConfig));
  popTray.Add(kCmdAbout, "О программе...", [this] { mnuAboutClick(); }, pic(kPicAbout));
  popTray.AddSeparator();
  popTray.Add(kCmdExit, "Выход", [this] { mnuExitClick(); });
}

// --- start-up and shutdown ---

void TfMain::FormCreate() {
  platform_.SetOwner(Handle());
  MainTrayIcon.SetIconVisible(true);
  MainTrayIcon.MinimizeToTray(Handle());
  if (auto* app = ui::Application::Current()) app->OnMinimize = [this] { Hide(); };
  JvFormMagnet.Attach(Handle());

  // No poll may run while the settings and the first detection are still under way; the timer
  // starts again as the last step.
  MainTimer.SetEnabled(false);
  // Programs started later inherit this folder, so relative paths in the configured commands are
  // resolved from the panel's folder.
  SetCurrentDirectoryA(appDir_.c_str());
  // control_ gets a bare pointer to this object, so it has to exist before the calls below;
  // FormDestroy takes the pointer back before freeing it.
  settings_ = std::make_unique<tarn::ProfileFile>(appDir_ + settings::kFileName);
  control_.SetSettings(settings_.get());
  control_.SetDisplay(this);
  ReadPosition();
  control_.ReadExecutables();
  HomeFolderCommand = settings::Read(*settings_, settings::kHomeFolderCommand);
  // With both switched off the panel starts without a window or a taskbar entry, and the tray icon
  // is the way to it.
  if (settings::Read(*settings_, settings::kMainWindowHidden)) {
    if (auto* app = ui::Application::Current()) {
      app->SetTaskbarEntryVisible(false);
      app->SetShowMainForm(false);
    }
  }
  // Set before the detection below, which may already start servers.
  control_.SetInitHostsEnabled(settings::Read(*settings_, settings::kInitHosts));
  // Detected first, so that the automatic start launches no second copy of a server that
  // runs already (a second MySQL on the same data folder would endanger the data).
  control_.FirstDetection(settings::Read(*settings_, settings::kAutoStart));
  MySQLClientCommand = settings::Read(*settings_, settings::kMySQLClientCommand);
  // One text serves as both the tooltip and the start-up balloon.
  const std::string tooltip = control_.ShowStartupState();
  MainTrayIcon.SetHint(tooltip);
  if (settings::Read(*settings_, settings::kShowBalloon))
    MainTrayIcon.ShowBalloon("Tarnwick", tooltip, NIIF_INFO, 10);
  ExitRequested = false;
  MainTimer.SetEnabled(true);
}

void TfMain::ReadPosition() {
  const int left = settings::Read(*settings_, settings::kMainWindowLeft);
  const int top = settings::Read(*settings_, settings::kMainWindowTop);
  // Only both values at zero count as nothing saved: a left of 0 with a top of 40 is used as it
  // stands.
  if (left == 0 && top == 0) {
    // No saved position: centred on the screen, as the window first appears.
    RECT outer = {};
    GetWindowRect(Handle(), &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // On a 1920 by 1080 primary screen a window of 310 by 194 goes to 805, 443.
    SetPosition((GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  } else {
    // Kept as saved while any monitor shows part of it; moved onto the nearest one otherwise.
    const RECT shown = ui::FitToWorkArea(RECT{left, top, left + Width(), top + Height()});
    SetPosition(shown.left, shown.top);
  }
}

void TfMain::StartupFinished() {
  // Until this point clicks and commands are dropped, although the window and its timer may
  // already be running.
  accepting_ = true;
  MainTrayIcon.Menu = &popTray;
}

void TfMain::Shutdown() {
  if (shutDown_) return;
  // Set before the work starts, so a second call, even one that arrives while the servers are
  // being stopped, returns at once.
  shutDown_ = true;
  BeginExit();
  MainTimer.SetEnabled(false);
  // This last poll renews the running states, which FormDestroy reads when it decides whether to
  // give Windows a reason for the delay.
  ui::RunHandler([this] { MainTimerTimer(); });
  ui::RunHandler([this] { FormDestroy(); });
}

void TfMain::FormCloseQuery(bool& canClose) {
  // mnuExitClick sets ExitRequested before it closes the window. Any other close, such as the
  // title bar's button, only hides the panel and leaves it in the tray.
  if (!ExitRequested) {
    canClose = false;
    ExitRequested = false;
    Hide();
    return;
  }
  if (settings::Read(*settings_, settings::kCloseQuery)) {
    // Answering no clears ExitRequested, so the next click on the title bar's button hides the
    // window again and does not ask about leaving.
    const int answer = platform_.ShowMessageBox("Завершить работу панели управления?",
                                                "Подтверждение",
                                                tarn::kMbIconQuestion | tarn::kMbYesNo);
    canClose = answer == tarn::kIdYes;
    if (canClose)
      BeginExit();
    else
      ExitRequested = false;
    return;
  }
  ExitRequested = false;
  canClose = true;
  BeginExit();
}

void TfMain::BeginExit() {
  // Both FormCloseQuery and Shutdown come here, so these steps have to stand being run twice.
  accepting_ = false;
  MainTrayIcon.Menu = nullptr;
  control_.BeginExit();
}

void TfMain::FormDestroy() {
  // Without settings there is nothing to save: FormCreate did not get that far, or this has run
  // already.
  if (!settings_) return;
  // The settings object goes at the end also when a write fails; the failure then reaches the
  // general error box.
  struct Release {
    TfMain& form;
    ~Release() {
      // control_ must let go of the pointer before the object behind it is freed.
      form.control_.SetSettings(nullptr);
      form.settings_.reset();
    }
  } release{*this};
  // The automatic stop of all servers; the user's commands are closed by now.
  if (settings::Read(*settings_, settings::kAutoStop)) {
    // Windows waits only a few seconds for a log-off without asking; while the servers shut
    // down it shows the user why.
    std::optional<tarn::ShutdownBlockReason> reason;
    // Given only when the session is ending and some server still runs. The reason lives to the
    // end of this block and so covers the whole of StopAll.
    if (endingSession_ && (ApacheRunning() || MySqlRunning() || FtpServRunning()))
      reason.emplace(Handle(), "Остановка серверов Tarnwick...");
    control_.StopAll();
  }
  settings::Write(*settings_, settings::kMainWindowLeft, Left());
  settings::Write(*settings_, settings::kMainWindowTop, Top());
  // The toolbar may be gone by now; its saved place and on-top setting then stay as they were.
  if (fToolbar) {
    settings::Write(*settings_, settings::kToolbarLeft, fToolbar->Left());
    settings::Write(*settings_, settings::kToolbarTop, fToolbar->Top());
    settings::Write(*settings_, settings::kToolbarOnTop, fToolbar->OnTop());
  }
}

void TfMain::FormCommand(WORD id) {
  // Tray items and the server buttons' "Перезапустить" sent as commands (as other programs and
  // the tests do).
  if (!accepting_) return;
  // The range tests are independent of each other, so the ranges must not overlap: an id lying in
  // two of them would be dispatched twice.
  if (id >= kCmdMainWindow && id <= kCmdExit) popTray.Dispatch(id);
  if (id >= kCmdApacheErrorLog && id <= kCmdFtpServErrorLog) {
    // As the menu would offer them now.
    UpdateErrorLogItems();
    popTray.Dispatch(id);
  }
  // Listed in the order of the button ids: kCmdMySqlButtonRestart lies one above Apache's and so
  // picks popRestartMySQL.
  ui::PopupMenu* restartMenus[] = {&popRestartMenu, &popRestartMySQL, &popRestartFtpServ};
  if (id >= kCmdApacheButtonRestart && id <= kCmdFtpServButtonRestart)
    restartMenus[id - kCmdApacheButtonRestart]->Dispatch(id);
}

// Windows is logging off or shutting down: the query before it is answered yes without a
// question, and the normal shutdown runs now.
void TfMain::FormEndSession() {
  // Set before Shutdown, because FormDestroy reads it to decide whether to show Windows a reason.
  endingSession_ = true;
  Shutdown();
  if (auto* app = ui::Application::Current()) app->Terminate();
}

// --- status display ---

void TfMain::MainTimerTimer() {
  control_.Poll();
  ShowTrayTooltip();
}

// The tooltip follows every change the poll finds; the icon is told only when its text changes.
void TfMain::ShowTrayTooltip() {
  MainTrayIcon.SetHint(tarn::TrayTooltip(ApacheRunning(), MySqlRunning(), FtpServRunning()));
}

void TfMain::ShowServerLook(ServerId id, const tarn::ServerLook& look) {
  ui::Label* status[] = {&lblApacheStatus, &lblMySqlStatus, &lblFtpServStatus};
  ui::Button* button[] = {&bbApache, &bbMySql, &bbFtpServ};
  // The number of the server is the index into both arrays above and into looks_ and activities_,
  // so all must follow the order of ServerId.
  const int i = static_cast<int>(id);
  // A poll nested in a running start or stop leaves its word standing until it ends.
  looks_[i] = look;
  // Only the drawing is put off: the look is stored by now, and ShowServerActivity shows it once
  // the server is idle again.
  if (activities_[i] != tarn::ServerActivity::Idle) return;
  ShowLook(*status[i], *button[i], look);
}

void TfMain::ShowServerMenu(ServerId id, bool running) {
  static_assert(kCmdMySqlStart == kCmdApacheStart + 3 && kCmdFtpServStart == kCmdApacheStart + 6,
                "server items come in threes");
  // For MySQL, number 1, start is kCmdApacheStart + 3, stop is + 4 and restart + 5. Start is
  // offered only while the server is stopped, the other two only while it runs.
  const unsigned start = kCmdApacheStart + 3 * static_cast<unsigned>(id);
  ShowEnabled(popTray, start, !running);
  ShowEnabled(popTray, start + 1, running);
  ShowEnabled(popTray, start + 2, running);
}

void TfMain::ShowCombined(const tarn::CombinedState& state, tarn::CombinedTargets targets) {
  ShowEnabled(popTray, kCmdStartAll, state.startAll);
  ShowEnabled(popTray, kCmdStopAll, state.stopAll);
  ShowEnabled(popTray, kCmdRestartAll, state.restartAll);
  // The toolbar is left alone when the caller asks for the tray only, or when no toolbar exists.
  if (targets == tarn::CombinedTargets::TrayAndToolbar && fToolbar)
    fToolbar->SetServerButtons(state);
}

void TfMain::ShowServerActivity(ServerId id, tarn::ServerActivity activity) {
  ui::Label* status[] = {&lblApacheStatus, &lblMySqlStatus, &lblFtpServStatus};
  ui::Button* button[] = {&bbApache, &bbMySql, &bbFtpServ};
  const int i = static_cast<int>(id);
  // Stored first for two reasons: a poll nested in the start must find the server busy, and
  // ShowServerLook below draws only when it finds it idle.
  activities_[i] = activity;
  const char* word = tarn::ActivityWord(activity);
  // No word means the work is over: the button is released and the latest look is drawn, including
  // one that a nested poll found meanwhile.
  if (!word) {
    button[i]->SetEnabled(true);
    ShowServerLook(id, looks_[i]);
    return;
  }
  // Disabled during the work, so a second click cannot begin another start or stop inside this
  // one.
  button[i]->SetEnabled(false);
  status[i]->SetCaption(word);
  status[i]->SetFontColor(ui::Color::System(COLOR_WINDOWTEXT));
  // Shown now: the launch and the pauses after it let no message through.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TfMain::ReportServerStopped(ServerId id, const std::string& text) {
  balloonServer_ = id;
  MainTrayIcon.ShowBalloon("Tarnwick", text, NIIF_WARNING, 10);
}

void TfMain::MainTrayIconBalloonClick() {
  // A balloon click does not say which balloon it was, so the server last reported as stopped is
  // taken. Before any such report, as with the start-up balloon, nothing opens.
  if (balloonServer_) OpenErrorLog(*balloonServer_);
}

void TfMain::UpdateErrorLogItems() {
  // In ServerId order, as the loop uses the server's number as the index. Logs can appear while
  // the panel runs, so this is done anew at each opening of the menu.
  const unsigned items[] = {kCmdApacheErrorLog, kCmdMySqlErrorLog, kCmdFtpServErrorLog};
  for (ServerId id : tarn::kAllServers)
    popTray.Enable(items[static_cast<int>(id)], tarn::ErrorLogPath(id, appDir_).has_value());
}

void TfMain::OpenErrorLog(ServerId id) {
  // Looked up again at the click, since the log may have gone after the menu or balloon appeared.
  const std::optional<std::string> log = tarn::ErrorLogPath(id, appDir_);
  if (!log) return;
  SHELLEXECUTEINFOA open = {};
  open.cbSize = sizeof open;
  // Without a program for the file's type (MySQL's .err has none on a fresh system) the shell
  // would only ask which one to use; Notepad shows any log.
  open.fMask = SEE_MASK_FLAG_NO_UI;
  open.hwnd = Handle();
  open.lpVerb = "open";
  open.lpFile = log->c_str();
  open.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExA(&open)) return;
  // The quotes keep a path with spaces together as one argument.
  const std::string quoted = "\"" + *log + "\"";
  ShellExecuteA(Handle(), "open", "notepad.exe", quoted.c_str(), "", SW_SHOWNORMAL);
}

// --- server commands ---

// The buttons differ on MainTimer on purpose: Apache's enables it, MySQL's pauses it, FTP's not.
void TfMain::bbApacheClick() {
  if (!ServerCommandOpen()) return;
  // One button does both jobs: the running state decides between stop and start. The state is
  // shown afterwards whether or not the attempt worked.
  if (ApacheRunning())
    StopApache();
  else
    StartApache();
  ShowApacheState();
  MainTimer.SetEnabled(true);
}

void TfMain::bbMySqlClick() {
  if (!ServerCommandOpen()) return;
  // Keeps the timer's polls out while MySQL starts or stops. The early return stands above this
  // line because a refused click would otherwise leave the timer off.
  MainTimer.SetEnabled(false);
  if (MySqlRunning())
    StopMySql();
  else
    StartMySql();
  ShowMySqlState();
  MainTimer.SetEnabled(true);
}

void TfMain::bbFtpServClick() {
  if (!ServerCommandOpen()) return;
  if (FtpServRunning())
    StopFtpServ();
  else
    StartFtpServ();
  ShowFtpServState();
}

void TfMain::mnuApacheStartClick() {
  if (!ServerCommandOpen()) return;
  // A menu item never toggles, unlike the button: choosing start for a running server only
  // refreshes the display. The other start and stop items follow the same pattern.
  if (!ApacheRunning()) StartApache();
  ShowApacheState();
}

void TfMain::mnuApacheStopClick() {
  if (!ServerCommandOpen()) return;
  if (ApacheRunning()) StopApache();
  ShowApacheState();
}

void TfMain::mnuMySqlStartClick() {
  if (!ServerCommandOpen()) return;
  // The test keeps a second MySQL off the same data folder when the item is chosen while the
  // server already runs. The timer is not paused here as in bbMySqlClick, so a poll can nest in
  // the start; ShowServerLook allows for that.
  if (!MySqlRunning()) StartMySql();
  ShowMySqlState();
}

void TfMain::mnuMySqlStopClick() {
  if (!ServerCommandOpen()) return;
  if (MySqlRunning()) StopMySql();
  ShowMySqlState();
}

void TfMain::mnuFtpServStartClick() {
  if (!ServerCommandOpen()) return;
  if (!FtpServRunning()) StartFtpServ();
  ShowFtpServState();
}

void TfMain::mnuFtpServStopClick() {
  if (!ServerCommandOpen()) return;
  if (FtpServRunning()) StopFtpServ();
  ShowFtpServState();
}

// --- shortcuts ---

bool TfMain::Require(bool running, const char* refusal) {
  // The state is returned unchanged, so callers can use the check as their condition: a false one
  // has already told the user why nothing opens.
  if (!running) platform_.ShowMessageBox(refusal, "Ошибка", tarn::kMbIconError | tarn::kMbOk);
  return running;
}

void TfMain::OpenAddress(const std::string& address) {
  ShellExecuteA(Handle(), "open", address.c_str(), "", "", SW_SHOWNORMAL);
}

void TfMain::bbLocalhostClick() {
  if (Require(ApacheRunning(), kRefuseApache)) OpenAddress("http://localhost/");
}

void TfMain::mnuLocalhostClick() {
  if (accepting_) bbLocalhostClick();
}

void TfMain::bbPhpMyAdminClick() {
  // The page is served by Apache and works on MySQL's data, so both have to run.
  if (Require(ApacheRunning() && MySqlRunning(), kRefuseApacheMySql))
    OpenAddress("http://localhost/phpMyAdmin");
}

void TfMain::SypexDumper1Click() {
  if (Require(ApacheRunning() && MySqlRunning(), kRefuseApacheMySql))
    OpenAddress("http://localhost/dumper.php");
}

void TfMain::mnuSep4Click() {
  if (Require(ApacheRunning(), kRefuseApache)) OpenAddress("http://localhost/sites.php");
}

void TfMain::bbMySQLClientClick() {
  if (Require(MySqlRunning(), kRefuseMySql))
    WinExec(MySQLClientCommand.c_str(), SW_SHOWNORMAL);
}

void TfMain::mnuFolderTarnpanelClick() {
  if (!accepting_) return;
  // Puts the panel's folder in place of %1 in the configured command. appDir_ ends in a separator,
  // as FormCreate appends the file name directly to it, so the command needs none after %1.
  const std::string command = tarn::ReplaceAll(HomeFolderCommand, "%1", appDir_);
  WinExec(command.c_str(), SW_SHOWNORMAL);
}

// --- windows and dialogs ---

void TfMain::ShowAndActivate() {
  // Minimised to the tray earlier: the application's entry comes back from the taskbar too.
  if (auto* app = ui::Application::Current()) app->Restore();
  // A minimised window counts as visible, so Show alone would leave it minimised.
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  Show();
  BringToFront();
}

void TfMain::mnuMainWindowClick() { ShowAndActivate(); }

void TfMain::mnuSmallPanelClick() {
  if (fToolbar) fToolbar->Show();
}

void TfMain::N2Click() { ShowModalOrFront(fNewHost); }

void TfMain::mnuConfigClick() { ShowModalOrFront(fConfig); }

void TfMain::mnuAboutClick() { ShowModalOrFront(fAbout); }

void TfMain::mnuRestoreHostsClick() {
  if (platform_.ShowMessageBox("Восстановить хосты?", "Подтверждение",
                               tarn::kMbIconQuestion | tarn::kMbYesNo) == tarn::kIdYes)
    control_.RestoreHosts();
}

void TfMain::mnuExitClick() {
  // Without this flag FormCloseQuery would take the close for a click on the title bar's button
  // and only hide the window.
  ExitRequested = true;
  Close();
}

void TfMain::MainTrayIconClick() {
  if (Visible())
    Hide();
  else
    ShowAndActivate();
}

void TfMain::FormMouseDown(ui::MouseButton, int, int) {
  // The mouse capture is given up first, so that Windows can take the mouse over for the system
  // command. The button and the point are ignored: a press anywhere on the form itself does the
  // same.
  ReleaseCapture();
  SendMessageA(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TfMain::lblQuorvelClick() { OpenAddress(tarn::kProjectSite); }

void TfMain::lblQuorvelMouseMove() { lblQuorvel.SetFontColor(ui::Color::System(COLOR_HOTLIGHT)); }

void TfMain::lblQuorvelMouseLeave() {
  // The same colour that CreateControls gives the link, so the two have to change together.
  lblQuorvel.SetFontColor(ui::Color::System(COLOR_HIGHLIGHT));
}
