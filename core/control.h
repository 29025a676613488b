// The panel's verbs: start, stop and restart the servers, singly and together, with the
// virtual host hooks around Apache; the detection step and the status poll that keep the
// running flags true; and what the status display shows. The operating system is reached only
// through Platform, the window only through StatusDisplay.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/platform.h"
#include "core/process_table.h"
#include "core/profile.h"
#include "core/servers.h"

namespace tarn {

namespace settings {
struct TextKey;
}

// One server's look in the status display.
struct ServerLook {
  const char* word;      // "работает" / "отключен"
  uint32_t colour;       // COLORREF: RGB(0,128,0) / RGB(255,0,0)
  const char* caption;   // button: "Остановка" / "Запуск"
};
ServerLook LookOf(bool running);

// Enabled state of the combined commands (tray items and the toolbar's buttons).
struct CombinedState {
  bool startAll;    // not all three run
  bool stopAll;     // at least one runs
  bool restartAll;  // at least one runs
};
CombinedState CombinedOf(bool apache, bool mySql, bool ftpServ);

// The tray tooltip built at start-up: three lines, the first two ended by a single LF.
std::string TrayTooltip(bool apache, bool mySql, bool ftpServ);

// Implemented by the main window.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  // Status word, its colour and the start/stop button's caption of one server.
  virtual void ShowServerLook(ServerId id, const ServerLook& look) = 0;
  // The server's tray items: Start enabled when stopped, Stop and Restart when running.
  virtual void ShowServerMenu(ServerId id, bool running) = 0;
  // The tray's three combined items, and the toolbar's three buttons when withToolbar.
  virtual void ShowCombined(const CombinedState& state, bool withToolbar) = 0;
};

class ServerControl {
 public:
  ServerControl(Platform& platform, std::string appDir);

  // The main window's settings object (hook command lines are read from it at every use) and
  // its display. Neither is owned.
  void SetSettings(const ProfileFile* settings) { settings_ = settings; }
  void SetDisplay(StatusDisplay* display) { display_ = display; }

  // Reads [Files] ApacheExe, MySQLExe and FTPServ once, with their defaults.
  void ReadExecutables();

  const std::string& AppDir() const { return appDir_; }
  // The full path that launches, detects and stops a server.
  std::string ServerPath(ServerId id) const;

  // The running flags, the process ids and the current process table.
  bool& Running(ServerId id);
  int32_t& Pid(ServerId id);
  bool& ApacheRunning() { return Running(ServerId::Apache); }
  bool& MySqlRunning() { return Running(ServerId::MySql); }
  bool& FtpServRunning() { return Running(ServerId::FtpServ); }
  // Replaced as a whole, never changed in place, so a walk over a table that a nested poll
  // replaces keeps its own copy alive.
  std::shared_ptr<const TLpModuleInfoArray> Processes() const { return processes_; }

  bool InitHostsEnabled = true;

  // How long a stop waits for servers asked to shut down cleanly before it terminates them,
  // and the slice in which it dispatches window messages meanwhile.
  static constexpr unsigned kStopTimeoutMs = 10000;
  static constexpr unsigned kStopSliceMs = 100;

  // Single servers.
  void StartApache();
  void StopApache();
  void StartMySql();
  void StopMySql();
  void StartFtpServ();
  void StopFtpServ();

  // Combined commands.
  void mnuStartAllClick();
  void mnuStopAllClick();
  void mnuRestartAllClick();
  void mnuApacheRestartClick();
  void mnuMySqlRestartClick();
  void mnuFtpServRestartClick();

  // Runs the restore hook when the hooks are on (the tray's "restore hosts", after the window
  // has asked).
  void RestoreHosts();

  // Detection and display.
  void DetectServers();
  void MainTimerTimer();  // one poll: detect, then show everything
  void ShowApacheState();
  void ShowMySqlState();
  void ShowFtpServState();
  // The start-up display: every server's look and menu, the combined tray items (not the
  // toolbar); returns the tray tooltip.
  std::string ShowStartupState();

 private:
  void StartServer(ServerId id);
  void StopServer(ServerId id);
  void RestartServer(ServerId id);
  void ShowState(ServerId id);
  void RunHook(const settings::TextKey& key);
  // Replaces Processes and hands back a reference of the caller's own.
  std::shared_ptr<const TLpModuleInfoArray> TakeProcessTable();

  Platform& platform_;
  std::string appDir_;
  const ProfileFile* settings_ = nullptr;
  StatusDisplay* display_ = nullptr;
  struct Slot {
    std::string exe;
    int32_t pid = -1;
    bool running = false;
  };
  std::array<Slot, 3> slots_;
  std::shared_ptr<const TLpModuleInfoArray> processes_ =
      std::make_shared<const TLpModuleInfoArray>();
};

}  // namespace tarn
