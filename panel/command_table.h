// Every command of the panel, one row each: its id, its menu caption and picture, when it is
// offered and the main window's handler that runs it; and the panel's menus as lists of command
// ids. The main window builds its menus from these rows, runs every command through them and
// greys what a row's rule says; the toolbar's buttons name rows by id.
#pragma once
#include <cstddef>
#include <optional>

#include "core/servers.h"
#include "panel/commands.h"

class TfMain;

namespace panel {

// When a command is offered: its menu item and toolbar button are greyed otherwise.
enum class Enabled {
  Always,
  StartAll,        // as the combined state's startAll: not all three servers run
  StopAll,         // as its stopAll
  RestartAll,      // as its restartAll
  ServerStopped,   // the row's server is stopped
  ServerRunning,   // the row's server runs
  ErrorLogExists,  // the row's server's error log, or its console file, exists (asked as the
                   // menu opens)
  SettingsFileExists,  // the row's configuration file exists (asked as the menu opens)
};

struct CommandRow {
  unsigned id;
  const char* caption;  // the menu item's; nullptr for a command that no menu offers
  int picture;          // the menu item's picture (a resource id), or 0
  Enabled enabled;
  std::optional<tarn::ServerId> server;  // the server the rule speaks of
  // Refused also while another server operation runs; any command is refused from the
  // confirmed exit on.
  bool serverOperation;
  void (TfMain::*handler)();
};

// A menu as data: items by command id, separators, and submenus with their caption and picture
// up to their end.
struct MenuEntry {
  enum Kind { kItem, kSeparator, kSubmenu, kEndSubmenu } kind;
  unsigned id;          // kItem
  const char* caption;  // kSubmenu
  int picture;          // kSubmenu: a resource id, or 0
};

// A run of rows, for range-for.
template <typename Row>
struct Rows {
  const Row* first;
  std::size_t count;
  const Row* begin() const { return first; }
  const Row* end() const { return first + count; }
};

Rows<CommandRow> Commands();
// The row of a command id, or nullptr.
const CommandRow* FindCommand(unsigned id);

// The tray icon's menu, and the popup of a server's start/stop button ("Перезапустить" and
// the server's two files).
Rows<MenuEntry> TrayMenu();
Rows<MenuEntry> ServerButtonMenu(tarn::ServerId id);

}  // namespace panel
