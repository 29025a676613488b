// The panel's verbs: start, stop and restart the servers, singly and together, with the
// virtual host hooks around Apache; and the detection step and the status poll that keep the
// running flags true. The operating system is reached only through Platform, the window only
// through StatusDisplay (core/status_display.h).
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/event_log.h"
#include "core/platform.h"
#include "core/process_table.h"
#include "core/profile.h"
#include "core/servers.h"
#include "core/status_display.h"

namespace tarn {

namespace settings {
struct TextKey;
}

class ServerControl {
 public:
  ServerControl(Platform& platform, std::string appDir);

  // The main window's settings object (hook command lines are read from it at every use) and
  // its display. Neither is owned.
  void SetSettings(const ProfileFile* settings) { settings_ = settings; }
  void SetDisplay(StatusDisplay* display) { display_ = display; }
  // Where what the operations did is told (not owned); none by default.
  void SetEvents(PanelEvents* events) { events_ = events; }

  // Reads [Files] ApacheExe, MySQLExe and FTPServ once, with their defaults, and settles each
  // server's paths: the value joined to AppDir in its full form, and the final path of the file
  // it names.
  void ReadExecutables();

  // Where each server's standard output and error go: folder (ending in a backslash) +
  // namePrefix + the executable's file name + ".console.log". No folder: nowhere, the server
  // inherits nothing.
  void SetConsoleFolder(std::string folder, std::string namePrefix) {
    consoleFolder_ = std::move(folder);
    consolePrefix_ = std::move(namePrefix);
  }
  // The bundle's temp folder when new files can be made in it; else the user's temporary
  // folder with fallbackPrefix, so that the servers of two bundles never share a file; else
  // none.
  void ChooseConsoleFolder(const std::string& fallbackPrefix);
  // That file's path for a server; empty without a folder.
  std::string ConsolePath(ServerId id) const;
  // A file of the panel's own in that folder, name behind the prefix; empty without a folder.
  std::string OwnFilePath(const std::string& name) const {
    return consoleFolder_.empty() ? std::string() : consoleFolder_ + consolePrefix_ + name;
  }
  // A console file longer than this loses its oldest lines at the next poll, down to
  // kConsoleKeptBytes: a server that prints on and on fills no disk, and its last words stay.
  static constexpr uint64_t kConsoleCapBytes = 1024 * 1024;
  static constexpr uint64_t kConsoleKeptBytes = kConsoleCapBytes / 4 * 3;
  // The log "Журнал ошибок" opens: the console file when it holds something and was written
  // after the error log (what the server said last), else the error log; nothing when
  // neither exists.
  std::optional<std::string> LogToShow(ServerId id) const;

  const std::string& AppDir() const { return appDir_; }
  // The full path that launches, detects and stops a server.
  std::string ServerPath(ServerId id) const { return slots_[Index(id)].path; }
  // The same executable as the system resolves it (the real folder of a substituted drive, the
  // UNC form of a mapped one); empty while the file has not been found. A process whose image
  // path equals either form is the server's.
  std::string FinalServerPath(ServerId id) const { return slots_[Index(id)].finalPath; }
  // Whether a process table entry's path is one of the server's two forms.
  bool IsServerPath(ServerId id, const std::string& fileName) const;

  // What the last detection or operation left: whether the server runs, and its process id
  // (-1 when none was found or the launch failed).
  bool IsRunning(ServerId id) const { return slots_[Index(id)].running; }
  int32_t ProcessId(ServerId id) const { return slots_[Index(id)].pid; }
  // The current process table. Replaced as a whole, never changed in place, so a walk over a
  // table that a nested poll replaces keeps its own copy alive.
  std::shared_ptr<const TLpModuleInfoArray> Processes() const { return processes_; }

  // Whether the virtual host hooks run around Apache ([Misc] InitHosts, the settings dialog).
  bool InitHostsEnabled() const { return initHostsEnabled_; }
  void SetInitHostsEnabled(bool enabled) { initHostsEnabled_ = enabled; }

  // How long a stop waits for servers asked to shut down cleanly before it terminates them,
  // and the slice in which it dispatches window messages meanwhile.
  static constexpr unsigned kStopTimeoutMs = 10000;
  static constexpr unsigned kStopSliceMs = 100;
  // A server that ends this soon after its launch did not start.
  static constexpr uint32_t kStartupWindowMs = 5000;

  // While one of the operations below runs (its hooks, its stop wait, its error box, its
  // pauses), any further one is ignored rather than nested; the status poll still runs.
  bool Busy() const { return busy_; }

  // The program is ending: from now on nothing is launched, an operation under way included.
  void BeginExit() { exiting_ = true; }
  bool Exiting() const { return exiting_; }

  // One server, whatever its flag says: Start launches it (with the hooks around Apache), Stop
  // ends every process of its path. Restart stops and starts it only when it runs, then shows
  // its state either way.
  void Start(ServerId id);
  void Stop(ServerId id);
  void Restart(ServerId id);

  // All three in table order: StartAll starts the stopped ones, StopAll stops the running
  // ones, RestartAll stops the running ones and starts every server.
  void StartAll();
  void StopAll();
  void RestartAll();

  // Runs the restore hook when the hooks are on (the tray's "restore hosts", after the window
  // has asked).
  void RestoreHosts();

  // A new process table, and from it each server's process id and flag.
  void DetectServers();
  // The start-up's first detection; with autoStart, then StartAll, which so leaves alone a
  // server that already runs (started by hand, or left by an earlier run).
  void FirstDetection(bool autoStart);
  // One status poll: detect, then show every server, its menu and the combined commands.
  void Poll();
  // Shows one server's look from its flag as it stands, then pauses.
  void ShowState(ServerId id);
  // The start-up display: every server's look and menu, the combined tray items (not the
  // toolbar); returns the tray tooltip.
  std::string ShowStartupState();

  // "Порт N занят: <owner>" when a port the server needs is held by a process that is not that
  // server; empty otherwise. Takes a process table only when a port is held.
  std::string PortConflict(ServerId id);
  // Why a server stopped, as far as can be told: a held port, else the last line its console
  // file got since this run launched it, else the last line of its log.
  std::string StopCause(ServerId id);

 private:
  class ActivityScope;
  static constexpr size_t Index(ServerId id) { return static_cast<size_t>(id); }
  void RunHook(const settings::TextKey& key);
  void Tell(const std::string& text);
  // A message box, told with its answer.
  int ShowBox(const std::string& text, const std::string& title, unsigned flags);
  // Before a start: when the server's settings name the bundle's folder as another one, asks
  // whether ravelto is to correct them, and runs it.
  void OfferRelocation(ServerId id);
  void StartServer(ServerId id);
  // A port the server needs that another program holds: which, and "Порт N занят: <owner>".
  struct HeldPort {
    uint16_t port = 0;
    std::string text;
    std::vector<PortListener> listeners;  // the machine's, as they were read
  };
  std::optional<HeldPort> FindHeldPort(ServerId id);
  // Before a start refused for a held port: asks whether Apache or MySQL is to move to a free
  // port, and moves it. Offered: no free port or no line to change (nothing asked), the answer
  // Нет, or a move that failed (its error shown); Moved: the files hold the new port.
  enum class PortMove { NotOffered, Declined, Failed, Moved };
  PortMove OfferPortMove(ServerId id, const HeldPort& held);
  void StopServer(ServerId id);
  int32_t FindServer(ServerId id, const TLpModuleInfoArray& table) const;
  void ResolvePaths(ServerId id);
  void ShowCombined(CombinedTargets targets);
  // Replaces Processes and hands back a reference of the caller's own.
  // Processes of exeNames are read in full too, besides those of the servers' names.
  std::shared_ptr<const TLpModuleInfoArray> TakeProcessTable(std::vector<std::string> exeNames = {});

  Platform& platform_;
  std::string appDir_;
  const ProfileFile* settings_ = nullptr;
  StatusDisplay* display_ = nullptr;
  PanelEvents* events_ = nullptr;
  std::string consoleFolder_;
  std::string consolePrefix_;
  bool initHostsEnabled_ = true;
  bool busy_ = false;
  bool exiting_ = false;
  bool relocationAsked_ = false;  // the moved bundle's question came in this run
  struct Slot {
    std::string exe;        // the [Files] value as read
    std::string path;       // its full path
    std::string finalPath;  // the file's final path; empty while unknown
    int32_t pid = -1;
    bool running = false;
    // A stop of the panel's own since the server was last seen running or launched.
    bool ownStop = false;
    uint32_t launchedAt = 0;
    bool launched = false;  // launchedAt holds this run's last launch
    // The error log as it stood at that launch: the cause of a stop is read only from what
    // was written to it since.
    std::optional<std::string> launchLog;
    uint64_t launchLogSize = 0;
    // The console file made at that launch; empty when there was none.
    std::string launchConsole;
    // The console file's time of writing before the launch: a file the launch could not make
    // afresh (locked by another program) keeps it, and its lines are an earlier launch's.
    std::optional<uint64_t> launchConsoleTime;
    ServerActivity activity = ServerActivity::Idle;
  };
  void ReportUnexpectedStops(const std::array<bool, 3>& wasRunning);
  std::array<Slot, 3> slots_;
  std::shared_ptr<const TLpModuleInfoArray> processes_ =
      std::make_shared<const TLpModuleInfoArray>();
};

}  // namespace tarn
