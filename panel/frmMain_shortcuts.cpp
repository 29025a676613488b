// What the main window opens and shows: the shortcuts to the bundle's web tools and folders,
// the servers' error logs and configuration files, its own window, the other windows and dialogs, and the exit.
#include <windows.h>

#include <shellapi.h>

#include <string_view>
#include <type_traits>

#include "core/log_tail.h"
#include "core/port_move.h"
#include "core/ports.h"
#include "core/project.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmLogs.h"
#include "panel/frmMain.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "ui/application.h"

namespace {

using tarn::ServerId;

const char* const kRefuseApache = "Необходимо запустить Apache.";
const char* const kRefuseApacheMySql = "Необходимо запустить Apache и MySQL.";
const char* const kRefuseMySql = "Необходимо запустить MySQL.";

// Runs a command line of the settings as WinExec did, through the wide function, so that it may
// name any folder: the program looked for as CreateProcess looks, its window shown normally,
// and back once the program waits for input (30 seconds at most; a console program at once).
void StartCommand(const std::string& commandLine) {
  std::wstring line = tarn::Wide(commandLine);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION started = {};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    return;
  const tarn::UniqueHandle process(started.hProcess), thread(started.hThread);
  WaitForInputIdle(process.Get(), 30000);
}

// A dialog asked for while it is already open comes to the front instead of nesting.
template <typename Dialog>
void ShowModalOrFront(Dialog* dialog) {
  if (!dialog) return;
  if constexpr (std::is_base_of_v<ui::Form, Dialog>) {
    if (dialog->Visible()) {
      dialog->BringToFront();
      return;
    }
  }
  dialog->ShowModal();
}

}  // namespace

// --- shortcuts ---

bool TfMain::Require(bool running, const char* refusal) {
  if (!running) {
    if (events_) events_->Add(std::string("Окно «Ошибка»: ") + refusal);
    platform_.ShowMessageBox(refusal, "Ошибка", tarn::kMbIconError | tarn::kMbOk);
  }
  return running;
}

void TfMain::OpenAddress(const std::string& address) {
  ShellExecuteW(Handle(), L"open", tarn::Wide(address).c_str(), L"", L"", SW_SHOWNORMAL);
}

// The configuration is read at the click: a port moved since shows at once.
void TfMain::OpenSitePage(std::string_view path) {
  OpenAddress(tarn::LocalSiteAddress(tarn::ServerListens(ServerId::Apache, appDir_), path));
}

void TfMain::bbLocalhostClick() {
  if (Require(ApacheRunning(), kRefuseApache)) OpenSitePage("/");
}

void TfMain::mnuLocalhostClick() { bbLocalhostClick(); }

void TfMain::bbPhpMyAdminClick() {
  if (Require(ApacheRunning() && MySqlRunning(), kRefuseApacheMySql))
    OpenSitePage("/phpMyAdmin");
}

void TfMain::SypexDumper1Click() {
  if (Require(ApacheRunning() && MySqlRunning(), kRefuseApacheMySql))
    OpenSitePage("/dumper.php");
}

void TfMain::mnuSep4Click() {
  if (Require(ApacheRunning(), kRefuseApache)) OpenSitePage("/sites.php");
}

void TfMain::bbMySQLClientClick() {
  if (Require(MySqlRunning(), kRefuseMySql))
    StartCommand(MySQLClientCommand);
}

void TfMain::mnuFolderTarnpanelClick() {
  const std::string command = tarn::ReplaceAll(HomeFolderCommand, "%1", appDir_);
  StartCommand(command);
}

void TfMain::lblQuorvelClick() { OpenAddress(tarn::kProjectSite); }

// --- error logs ---

void TfMain::mnuApacheErrorLogClick() { OpenErrorLog(ServerId::Apache); }
void TfMain::mnuMySqlErrorLogClick() { OpenErrorLog(ServerId::MySql); }
void TfMain::mnuFtpServErrorLogClick() { OpenErrorLog(ServerId::FtpServ); }

void TfMain::MainTrayIconBalloonClick() {
  if (balloonServer_) OpenErrorLog(*balloonServer_);
}

void TfMain::OpenErrorLog(ServerId id) {
  // The server's console file instead when it spoke there last (a configuration error that
  // stopped it before it opened its log).
  if (const std::optional<std::string> log = control_.LogToShow(id)) OpenFile(*log);
}

// --- configuration files ---

void TfMain::mnuApacheSettingsClick() { OpenSettingsFile(ServerId::Apache); }
void TfMain::mnuMySqlSettingsClick() { OpenSettingsFile(ServerId::MySql); }
void TfMain::mnuFtpServSettingsClick() { OpenSettingsFile(ServerId::FtpServ); }
void TfMain::mnuPhpIniClick() { OpenSettingsFile(std::nullopt); }

std::optional<std::string> TfMain::SettingsFilePath(std::optional<ServerId> server) const {
  if (server == ServerId::FtpServ) {
    // The FTP server names its file as it likes: a *.conf beside it, else a *.ini, the newest
    // where there are several, as its log is found.
    const std::string folder = tarn::ServerWorkFolder(control_.ServerPath(ServerId::FtpServ));
    if (auto file = tarn::NewestFileEndingIn(folder, ".conf")) return file;
    return tarn::NewestFileEndingIn(folder, ".ini");
  }
  std::string path = appDir_ + (!server                       ? "php\\php.ini"
                                : server == ServerId::Apache ? "apache\\conf\\httpd.conf"
                                                             : "mysql\\my.ini");
  if (tarn::FileExists(path)) return path;
  return std::nullopt;
}

void TfMain::OpenSettingsFile(std::optional<ServerId> server) {
  if (const std::optional<std::string> file = SettingsFilePath(server)) OpenFile(*file);
}

void TfMain::OpenFile(const std::string& path) {
  const std::wstring file = tarn::Wide(path);
  SHELLEXECUTEINFOW open = {};
  open.cbSize = sizeof open;
  // Without a program for the file's type (MySQL's .err or Apache's .conf have none on a fresh
  // system) the shell would only ask which one to use; Notepad shows any log or setting.
  open.fMask = SEE_MASK_FLAG_NO_UI;
  open.hwnd = Handle();
  open.lpVerb = L"open";
  open.lpFile = file.c_str();
  open.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&open)) return;
  const std::wstring quoted = L"\"" + file + L"\"";
  ShellExecuteW(Handle(), L"open", L"notepad.exe", quoted.c_str(), L"", SW_SHOWNORMAL);
}

// --- windows and dialogs ---

void TfMain::ShowAndActivate() {
  // Minimised to the tray earlier: the application's entry comes back from the taskbar too.
  if (auto* app = ui::Application::Current()) app->Restore();
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  Show();
  BringToFront();
}

void TfMain::mnuMainWindowClick() { ShowAndActivate(); }

void TfMain::MainTrayIconClick() {
  if (Visible())
    Hide();
  else
    ShowAndActivate();
}

void TfMain::mnuSmallPanelClick() {
  if (fToolbar) fToolbar->Show();
}

void TfMain::N2Click() { ShowModalOrFront(fNewHost); }

void TfMain::mnuConfigClick() { ShowModalOrFront(fConfig); }

void TfMain::mnuAboutClick() { ShowModalOrFront(fAbout); }

void TfMain::mnuLogsClick() {
  if (fLogs) fLogs->Open();
}
void TfMain::mnuApacheLogsClick() {
  if (fLogs) fLogs->Open(ServerId::Apache);
}
void TfMain::mnuMySqlLogsClick() {
  if (fLogs) fLogs->Open(ServerId::MySql);
}
void TfMain::mnuFtpServLogsClick() {
  if (fLogs) fLogs->Open(ServerId::FtpServ);
}

void TfMain::mnuRestoreHostsClick() {
  if (platform_.ShowMessageBox("Восстановить хосты?", "Подтверждение",
                               tarn::kMbIconQuestion | tarn::kMbYesNo) == tarn::kIdYes)
    control_.RestoreHosts();
}

void TfMain::mnuExitClick() {
  ExitRequested = true;
  Close();
}
