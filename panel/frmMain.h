// The panel's main window: the three servers with their state and start/stop buttons, the
// shortcuts to the bundle's web tools, the tray icon with its menu, and the start-up and
// shutdown of the server control core. Implemented by concern: frmMain_layout.cpp (the window
// and its controls), frmMain_commands.cpp (menus, the command dispatch, server commands),
// frmMain_status.cpp (the status display), frmMain_lifecycle.cpp (start-up, poll, exit and
// shutdown) and frmMain_shortcuts.cpp (shortcuts, error logs, windows and dialogs).
#pragma once
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/control.h"
#include "core/event_log.h"
#include "core/log_feed.h"
#include "core/fileio.h"
#include "core/platform_win32.h"
#include "core/profile.h"
#include "panel/command_table.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/form_magnet.h"
#include "ui/gdi.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"

class TfMain : public ui::Form, public tarn::StatusDisplay {
 public:
  // The window's class name; its caption is "Tarnwick - Панель управления".
  static constexpr const char* kClassName = "TTarnpanelMain";

  // appDir: the bundle's folder, ending in a backslash (the executable's own by default).
  explicit TfMain(std::string appDir = tarn::ExecutableFolder());
  ~TfMain() override;

  // The bundle's folder, ending in a backslash.
  const std::string& AppDir() const { return appDir_; }
  // The folder the panel's instance is named by: the final path of this executable's folder,
  // the same whatever spelling of the path started it.
  std::string InstanceFolder();

  // The running flags and InitHostsEnabled, kept by the server control core.
  bool ApacheRunning() const { return control_.IsRunning(tarn::ServerId::Apache); }
  bool MySqlRunning() const { return control_.IsRunning(tarn::ServerId::MySql); }
  bool FtpServRunning() const { return control_.IsRunning(tarn::ServerId::FtpServ); }
  bool InitHostsEnabled() const { return control_.InitHostsEnabled(); }
  void SetInitHostsEnabled(bool enabled) { control_.SetInitHostsEnabled(enabled); }

  bool ExitRequested = false;
  std::string HomeFolderCommand;
  std::string MySQLClientCommand;

  // The entry calls these: once every window exists (from then on the tray menu is offered),
  // and after the message loop (the last poll, then FormDestroy while every window exists).
  void StartupFinished();
  void Shutdown();

  // Runs a command of the command table (panel/command_table.h) by its id: every menu item,
  // button and toolbar button comes this way. Ignored before the start-up has finished and from
  // the confirmed exit on, and a server operation also while another one runs.
  void RunCommand(unsigned id);

  // The handlers that the command table names. They do the command's work only: its guard is
  // RunCommand's, and the windows reach them through it.

  // Server commands.
  void bbApacheClick();
  void bbMySqlClick();
  void bbFtpServClick();
  void mnuApacheStartClick();
  void mnuApacheStopClick();
  void mnuApacheRestartClick();
  void mnuMySqlStartClick();
  void mnuMySqlStopClick();
  void mnuMySqlRestartClick();
  void mnuFtpServStartClick();
  void mnuFtpServStopClick();
  void mnuFtpServRestartClick();
  void mnuStartAllClick();
  void mnuStopAllClick();
  void mnuRestartAllClick();
  void mnuApacheErrorLogClick();
  void mnuMySqlErrorLogClick();
  void mnuFtpServErrorLogClick();
  void mnuApacheSettingsClick();
  void mnuMySqlSettingsClick();
  void mnuFtpServSettingsClick();
  void mnuPhpIniClick();

  // Shortcuts.
  void bbLocalhostClick();
  void mnuLocalhostClick();
  void bbPhpMyAdminClick();
  void SypexDumper1Click();
  void mnuSep4Click();
  void bbMySQLClientClick();
  void mnuFolderTarnpanelClick();

  // Windows and dialogs.
  void mnuMainWindowClick();
  void mnuSmallPanelClick();
  void N2Click();
  void mnuConfigClick();
  void mnuAboutClick();
  void mnuLogsClick();
  void mnuApacheLogsClick();
  void mnuMySqlLogsClick();
  void mnuFtpServLogsClick();
  void mnuRestoreHostsClick();
  void mnuExitClick();
  void lblQuorvelClick();

  // Events that are no commands; the tray icon's two are ignored when commands are.
  void MainTrayIconClick();
  void MainTrayIconBalloonClick();
  void MainTimerTimer();
  void lblQuorvelMouseMove();
  void lblQuorvelMouseLeave();

  // The single-server operations and show-state calls by name (the wizard restarts Apache with
  // them).
  void StartApache() { control_.Start(tarn::ServerId::Apache); }
  void StopApache() { control_.Stop(tarn::ServerId::Apache); }
  void StartMySql() { control_.Start(tarn::ServerId::MySql); }
  void StopMySql() { control_.Stop(tarn::ServerId::MySql); }
  void StartFtpServ() { control_.Start(tarn::ServerId::FtpServ); }
  void StopFtpServ() { control_.Stop(tarn::ServerId::FtpServ); }
  void ShowApacheState() { control_.ShowState(tarn::ServerId::Apache); }
  void ShowMySqlState() { control_.ShowState(tarn::ServerId::MySql); }
  void ShowFtpServState() { control_.ShowState(tarn::ServerId::FtpServ); }

  // The files the logs window follows, where they are now.
  std::vector<tarn::LogFile> LogFiles() const;
  // Opens a file in the program the shell has for it, else in Notepad: the one way the logs
  // and the configuration files open.
  void OpenFile(const std::string& path);

  // The tray icon and its menu, as they stand.
  const ui::TrayIcon& Tray() const { return MainTrayIcon; }
  ui::PopupMenu& TrayMenu() { return popTray; }
  // The popup of a server's start/stop button.
  ui::PopupMenu& ServerButtonMenu(tarn::ServerId id);

  // tarn::StatusDisplay
  void ShowServerLook(tarn::ServerId id, const tarn::ServerLook& look) override;
  void ShowServerMenu(tarn::ServerId id, bool running) override;
  void ShowCombined(const tarn::CombinedState& state, tarn::CombinedTargets targets) override;
  void ShowServerActivity(tarn::ServerId id, tarn::ServerActivity activity) override;
  void ReportServerStopped(tarn::ServerId id, const std::string& text) override;

 protected:
  void CreateControls() override;
  void FormCreate() override;
  void FormCloseQuery(bool& canClose) override;
  void FormDestroy() override;
  void FormMouseDown(ui::MouseButton button, int x, int y) override;
  void FormCommand(WORD id) override;
  void FormEndSession() override;
  void FormDpiChanged() override;

 private:
  // The tray menu and the server buttons' popups, from the command table.
  void BuildMenus();
  void BuildMenu(ui::PopupMenu& menu, panel::Rows<panel::MenuEntry> entries);
  // A menu picture of the resources, held for the form's life; nullptr for 0.
  HBITMAP MenuPicture(int resource);
  // The tray tooltip's three lines from the running flags as they stand.
  void ShowTrayTooltip();

  // The bodies of the server commands, one each for the three servers. The buttons differ on
  // MainTimer on purpose: Apache's enables it after, MySQL's pauses it during and enables it
  // after, the FTP server's leaves it alone.
  enum class TimerAround { EnableAfter, PauseDuring, LeaveAlone };
  void ServerButtonClick(tarn::ServerId id, TimerAround timer);
  void ServerStartClick(tarn::ServerId id);
  void ServerStopClick(tarn::ServerId id);
  // The exit is confirmed: every window goes inert and nothing is launched any more.
  void BeginExit();
  void ShowAndActivate();
  // Refuses with the error box unless the servers it needs run.
  bool Require(bool running, const char* refusal);
  void OpenAddress(const std::string& address);
  // A page of the local site, on the port Apache listens on for localhost.
  void OpenSitePage(std::string_view path);
  void ReadPosition();
  void LoadServerIcons();  // at the form's DPI
  void FitLink();
  // Opens the server's error log (or its console file, when that is what it wrote last; see
  // ServerControl::LogToShow).
  void OpenErrorLog(tarn::ServerId id);
  // A server's configuration file, or php.ini for none, while it exists.
  std::optional<std::string> SettingsFilePath(std::optional<tarn::ServerId> server) const;
  void OpenSettingsFile(std::optional<tarn::ServerId> server);
  // "Журнал ошибок" (while the log or console file has something to show), "Настройки
  // сервера" and "php.ini" (while their file exists) are asked again as a menu opens, in every
  // menu that has them.
  void UpdateFileItems();

  std::string appDir_;
  tarn::Win32Platform platform_;
  tarn::ServerControl control_;
  std::unique_ptr<tarn::ProfileFile> settings_;
  // What the panel did, in temp\tarnpanel.log beside the servers' console files.
  std::unique_ptr<tarn::EventLogFile> events_;
  bool accepting_ = false;   // commands: from the end of start-up to the confirmed exit
  bool shutDown_ = false;
  bool endingSession_ = false;  // Windows is logging off or shutting down
  // Each server's look as the core last gave it, shown again when an operation ends, and what
  // runs now.
  tarn::ServerLook looks_[3] = {tarn::LookOf(false), tarn::LookOf(false), tarn::LookOf(false)};
  tarn::ServerActivity activities_[3] = {};
  // The server whose stop the last balloon reported; its click opens that server's log.
  std::optional<tarn::ServerId> balloonServer_;

  // Pictures.
  ui::Icon trayPicture_;
  ui::Icon apachePicture_, mySqlPicture_, ftpServPicture_;
  std::vector<ui::Bitmap> menuPictures_;

  // Controls, in the order of the layout.
  ui::Image imgBackground;
  ui::Panel pnlApache, pnlMySql, pnlFtpServer;
  ui::Image imgApache, imgMySQL, imgFtpServer;
  ui::Label lblApache, lblMySql, lblFtpServer;
  ui::Label lblApacheStatus, lblMySqlStatus, lblFtpServStatus;
  ui::Button bbApache, bbMySql, bbFtpServ;
  ui::Button bbLocalhost, bbPhpMyAdmin, bbMySQLClient, bbExit;
  ui::Bevel bevBottom;
  ui::Label lblVersion, lblQuorvel;

  ui::PopupMenu popTray;
  ui::PopupMenu popRestartMenu, popRestartMySQL, popRestartFtpServ;
  ui::TrayIcon MainTrayIcon;
  ui::FormMagnet JvFormMagnet;
  ui::Timer MainTimer;
};

extern TfMain* fMain;

class TfToolbar;
// The floating toolbar as the entry makes it, last of the five windows: it reads its settings
// from fMain's bundle and hands its commands to fMain.
std::unique_ptr<TfToolbar> CreateToolbar();
