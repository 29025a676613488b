// What the panel's window shows of the servers (each one's look, the combined commands' state,
// the tray tooltip, the words while an operation runs) and the interface through which the
// server control core tells the window.
#pragma once
#include <cstdint>
#include <string>

#include "core/servers.h"

namespace tarn {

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

// Where the combined state goes: at start-up the toolbar does not exist yet.
enum class CombinedTargets { TrayOnly, TrayAndToolbar };

// What the panel is doing with a server right now.
enum class ServerActivity { Idle, Starting, Stopping };
// The status word while a start or stop runs: "запуск..." / "остановка..."; nullptr when idle.
const char* ActivityWord(ServerActivity activity);

// Implemented by the main window.
class StatusDisplay {
 public:
  virtual ~StatusDisplay() = default;
  // Status word, its colour and the start/stop button's caption of one server.
  virtual void ShowServerLook(ServerId id, const ServerLook& look) = 0;
  // The server's tray items: Start enabled when stopped, Stop and Restart when running.
  virtual void ShowServerMenu(ServerId id, bool running) = 0;
  // The tray's three combined items, and with TrayAndToolbar the toolbar's three buttons.
  virtual void ShowCombined(const CombinedState& state, CombinedTargets targets) = 0;
  // While a start or stop runs, its word (ActivityWord) in the normal text colour and the
  // button disabled; Idle gives back the server's look.
  virtual void ShowServerActivity(ServerId id, ServerActivity activity) {
    (void)id;
    (void)activity;
  }
  // A server stopped without the panel stopping it: "<Server> остановлен неожиданно" or
  // "<Server> не запустился", then the cause found on a second line.
  virtual void ReportServerStopped(ServerId id, const std::string& text) {
    (void)id;
    (void)text;
  }
};

}  // namespace tarn
