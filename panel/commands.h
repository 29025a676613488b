// Command ids of the panel (WM_COMMAND to the main window for the items of its menus, or chosen
// from a menu, a button or the toolbar) and the tray icon's callback message. Shared with the
// tests that drive the panel.
#pragma once

#include <functional>

namespace panel {

// lParam carries the mouse message (WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONUP); sent to the
// tray icon's hidden window, class "TarnTrayIconWindow".
constexpr unsigned kTrayCallbackMessage = 0x8000 + 1;  // WM_APP + 1

enum Command : unsigned {
  kCmdMainWindow = 1001,   // "Панель управления"
  kCmdSmallPanel,          // ""Плавающая" панель"
  kCmdStartAll,            // "Запустить все"
  kCmdStopAll,             // "Остановить все"
  kCmdRestartAll,          // "Перезапустить все"
  kCmdRestoreHosts,        // "Восстановить хосты"
  kCmdLocalhost,           // Управление > "Открыть "http://localhost""
  kCmdFolderVhosts,        // Управление > "Открыть "/vhosts""
  kCmdMySqlClient,         // Управление > "Клиент MySQL"
  kCmdPhpMyAdmin,          // Управление > "phpMyAdmin"
  kCmdSypexDumper,         // Управление > "Sypex Dumper"
  kCmdSitesList,           // Управление > "Список сайтов"
  kCmdNewHost,             // Управление > "Создать виртуальный хост..."
  kCmdApacheStart,         // Apache > "Запустить"
  kCmdApacheStop,          // Apache > "Остановить"
  kCmdApacheRestart,       // Apache > "Перезапустить"
  kCmdMySqlStart,          // MySQL > ...
  kCmdMySqlStop,
  kCmdMySqlRestart,
  kCmdFtpServStart,        // SlimFTP > ...
  kCmdFtpServStop,
  kCmdFtpServRestart,
  kCmdConfig,              // "Настройки..."
  kCmdAbout,               // "О программе..."
  kCmdExit,                // "Выход"
};

// The fourth item of each server's tray submenu, "Журнал ошибок".
enum LogCommand : unsigned {
  kCmdApacheErrorLog = 1201,
  kCmdMySqlErrorLog,
  kCmdFtpServErrorLog,
};

// The logs window: the tray's "Журналы" (every source), and each server button's popup (that
// server's lines).
enum LogsCommand : unsigned {
  kCmdLogs = 1221,
  kCmdApacheLogs,
  kCmdMySqlLogs,
  kCmdFtpServLogs,
};

// The configuration files one click away: each server's "Настройки сервера", after its
// "Журнал ошибок", and "php.ini" at the end of "Управление".
enum SettingsFileCommand : unsigned {
  kCmdApacheSettingsFile = 1211,
  kCmdMySqlSettingsFile,
  kCmdFtpServSettingsFile,
  kCmdPhpIni,
};

// The "Перезапустить" items of the three server buttons' own popup menus.
enum ButtonCommand : unsigned {
  kCmdApacheButtonRestart = 1101,
  kCmdMySqlButtonRestart,
  kCmdFtpServButtonRestart,
};

// The main window's own controls, offered by no menu: the three servers' start/stop buttons and
// the link to the project's site.
enum ControlCommand : unsigned {
  kCmdApacheButton = 1301,
  kCmdMySqlButton,
  kCmdFtpServButton,
  kCmdProjectSite,
};

// Hands a command to the main window, which runs it through its command table; what the other
// windows are given instead of the main window itself.
using CommandRunner = std::function<void(unsigned id)>;

}  // namespace panel
