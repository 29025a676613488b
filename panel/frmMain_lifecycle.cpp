// The main window's life with the server control core: the start-up (settings, the first
// detection, the automatic start), the poll of every tick, the exit and the shutdown (the
// automatic stop, the saved positions).
#include <optional>

#include "core/environment.h"
#include "core/fileio.h"
#include "core/long_path_win32.h"
#include "core/settings.h"
#include "core/wide_win32.h"
#include "panel/frmLogs.h"
#include "panel/frmMain.h"
#include "panel/frmToolbar.h"
#include "panel/single_instance.h"
#include "ui/application.h"
#include "ui/work_area.h"

namespace {

namespace settings = tarn::settings;

// The servers' own words (their standard output and error) go to the bundle's temp folder, or
// to the user's under this panel's instance name.
void ChooseConsoleFolder(tarn::ServerControl& control, const std::string& instanceFolder) {
  std::string prefix = panel::InstanceName(instanceFolder);
  prefix.erase(0, prefix.rfind('\\') + 1);
  control.ChooseConsoleFolder(prefix + '.');
}

}  // namespace

std::string TfMain::InstanceFolder() {
  return panel::BundleFolder(platform_, tarn::ExecutablePath());
}

std::unique_ptr<TfToolbar> CreateToolbar() {
  TfMain* main = fMain;
  return CreateToolbar(main->AppDir(), [main](unsigned id) { main->RunCommand(id); });
}

void TfMain::FormCreate() {
  platform_.SetOwner(Handle());
  MainTrayIcon.SetIconVisible(true);
  MainTrayIcon.MinimizeToTray(Handle());
  if (auto* app = ui::Application::Current()) {
    app->OnMinimize = [this] { Hide(); };
    app->OnErrorBox = [this](const std::string& text) {
      if (events_) events_->Add("Окно «Ошибка»: " + text);
    };
  }
  JvFormMagnet.Attach(Handle());

  MainTimer.SetEnabled(false);
  // What the panel starts inherits this folder, and Windows takes none deeper than MAX_PATH.
  SetCurrentDirectoryW(tarn::LaunchableFolder(tarn::Wide(appDir_)).c_str());
  settings_ = std::make_unique<tarn::ProfileFile>(appDir_ + settings::kFileName);
  control_.SetSettings(settings_.get());
  control_.SetDisplay(this);
  ReadPosition();
  control_.ReadExecutables();
  ChooseConsoleFolder(control_, InstanceFolder());
  events_ = std::make_unique<tarn::EventLogFile>(control_.OwnFilePath("tarnpanel.log"),
                                                 tarn::LocalTimeText);
  control_.SetEvents(events_.get());
  HomeFolderCommand = settings::Read(*settings_, settings::kHomeFolderCommand);
  if (settings::Read(*settings_, settings::kMainWindowHidden)) {
    if (auto* app = ui::Application::Current()) {
      app->SetTaskbarEntryVisible(false);
      app->SetShowMainForm(false);
    }
  }
  control_.SetInitHostsEnabled(settings::Read(*settings_, settings::kInitHosts));
  // Detected first, so that the automatic start launches no second copy of a server that
  // runs already (a second MySQL on the same data folder would endanger the data).
  control_.FirstDetection(settings::Read(*settings_, settings::kAutoStart));
  MySQLClientCommand = settings::Read(*settings_, settings::kMySQLClientCommand);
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
  if (left == 0 && top == 0) {
    // No saved position: centred on the screen, as the window first appears.
    RECT outer = {};
    GetWindowRect(Handle(), &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetPosition((GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  } else {
    // Kept as saved while any monitor shows part of it; moved onto the nearest one otherwise.
    const RECT shown = ui::FitToWorkArea(RECT{left, top, left + Width(), top + Height()});
    SetPosition(shown.left, shown.top);
  }
}

void TfMain::StartupFinished() {
  accepting_ = true;
  MainTrayIcon.Menu = &popTray;
}

void TfMain::MainTimerTimer() {
  control_.Poll();
  ShowTrayTooltip();
  if (fLogs) fLogs->Poll();
}

std::vector<tarn::LogFile> TfMain::LogFiles() const {
  return tarn::BundleLogFiles(control_, events_ ? events_->Path() : std::string());
}


// The tooltip follows every change the poll finds; the icon is told only when its text changes.
void TfMain::ShowTrayTooltip() {
  MainTrayIcon.SetHint(tarn::TrayTooltip(ApacheRunning(), MySqlRunning(), FtpServRunning()));
}

void TfMain::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  BeginExit();
  MainTimer.SetEnabled(false);
  ui::RunHandler([this] { MainTimerTimer(); });
  ui::RunHandler([this] { FormDestroy(); });
}

void TfMain::FormCloseQuery(bool& canClose) {
  if (!ExitRequested) {
    canClose = false;
    ExitRequested = false;
    Hide();
    return;
  }
  if (settings::Read(*settings_, settings::kCloseQuery)) {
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
  accepting_ = false;
  MainTrayIcon.Menu = nullptr;
  control_.BeginExit();
}

void TfMain::FormDestroy() {
  if (!settings_) return;
  // The settings object goes at the end also when a write fails; the failure then reaches the
  // general error box.
  struct Release {
    TfMain& form;
    ~Release() {
      form.control_.SetSettings(nullptr);
      form.settings_.reset();
    }
  } release{*this};
  // The automatic stop of all servers; the user's commands are closed by now.
  if (settings::Read(*settings_, settings::kAutoStop)) {
    // Windows waits only a few seconds for a log-off without asking; while the servers shut
    // down it shows the user why.
    std::optional<tarn::ShutdownBlockReason> reason;
    if (endingSession_ && (ApacheRunning() || MySqlRunning() || FtpServRunning()))
      reason.emplace(Handle(), "Остановка серверов Tarnwick...");
    control_.StopAll();
  }
  if (fLogs && fLogs->Visible()) fLogs->SavePlace();
  control_.SetEvents(nullptr);
  if (auto* app = ui::Application::Current()) app->OnErrorBox = nullptr;
  settings::Write(*settings_, settings::kMainWindowLeft, Left());
  settings::Write(*settings_, settings::kMainWindowTop, Top());
  if (fToolbar) {
    settings::Write(*settings_, settings::kToolbarLeft, fToolbar->Left());
    settings::Write(*settings_, settings::kToolbarTop, fToolbar->Top());
    settings::Write(*settings_, settings::kToolbarOnTop, fToolbar->OnTop());
  }
}

// Windows is logging off or shutting down: the query before it is answered yes without a
// question, and the normal shutdown runs now. The application is told to terminate first, as
// at an exit: a hook still running then gets its bound and no more, and Windows does not wait
// for a hook that never ends.
void TfMain::FormEndSession() {
  endingSession_ = true;
  if (auto* app = ui::Application::Current()) app->Terminate();
  Shutdown();
}
