/*
 * Keeps the panel's commands and menus as constant tables and hands out views of them. A menu
 * entry names its command by id alone; caption, picture, rule and handler stand once, in that
 * command's row, so a command offered in several menus is changed in one place. Everything here is
 * constexpr data without mutable state, so no call order matters. A new menu command needs its id,
 * a row with a caption in kCommands, and an Item in a menu.
 */
#include "panel/command_table.h"

#include <iterator>

#include "panel/frmMain.h"
#include "panel/resource_ids.h"

namespace panel {

namespace {

using tarn::ServerId;
// Short names for the server column. Rows whose rule is ServerStopped, ServerRunning or
// ErrorLogExists must fill it, since those rules ask about one server. The servers' own button
// rows leave it empty although their handlers serve one server: their rule is Always, which needs
// none.
constexpr ServerId kApache = ServerId::Apache;
constexpr ServerId kMySql = ServerId::MySql;
constexpr ServerId kFtpServ = ServerId::FtpServ;
// Marks the rows that start, stop or restart servers. For example, kCmdApacheStop is held back
// while another such operation runs, whereas kCmdApacheErrorLog is not.
constexpr bool kServerOperation = true;
constexpr bool kOther = false;  // refused only while the window takes no command at all

// clang-format off
constexpr CommandRow kCommands[] = {
  // id, caption, picture, enabled, server, server operation or other, handler
  {kCmdMainWindow, "Панель управления", IDB_MENU_MAINWINDOW, Enabled::Always, {}, kOther,
   &TfMain::mnuMainWindowClick},
  {kCmdSmallPanel, "\"Плавающая\" панель", 0, Enabled::Always, {}, kOther,
   &TfMain::mnuSmallPanelClick},
  {kCmdStartAll, "Запустить все", IDB_MENU_STARTALL, Enabled::StartAll, {}, kServerOperation,
   &TfMain::mnuStartAllClick},
  {kCmdStopAll, "Остановить все", IDB_MENU_STOPALL, Enabled::StopAll, {}, kServerOperation,
   &TfMain::mnuStopAllClick},
  {kCmdRestartAll, "Перезапустить все", IDB_MENU_RESTARTALL, Enabled::RestartAll, {},
   kServerOperation, &TfMain::mnuRestartAllClick},
  {kCmdRestoreHosts, "Восстановить хосты", IDB_MENU_RESTOREHOSTS, Enabled::Always, {}, kOther,
   &TfMain::mnuRestoreHostsClick},

  {kCmdLocalhost, "Открыть \"http://localhost\"", 0, Enabled::Always, {}, kOther,
   &TfMain::mnuLocalhostClick},
  {kCmdFolderVhosts, "Открыть \"/vhosts\"", 0, Enabled::Always, {}, kOther,
   &TfMain::mnuFolderTarnpanelClick},
  {kCmdMySqlClient, "Клиент MySQL", 0, Enabled::Always, {}, kOther,
   &TfMain::bbMySQLClientClick},
  {kCmdPhpMyAdmin, "phpMyAdmin", 0, Enabled::Always, {}, kOther, &TfMain::bbPhpMyAdminClick},
  {kCmdSypexDumper, "Sypex Dumper", 0, Enabled::Always, {}, kOther, &TfMain::SypexDumper1Click},
  {kCmdSitesList, "Список сайтов", 0, Enabled::Always, {}, kOther, &TfMain::mnuSep4Click},
  {kCmdNewHost, "Создать виртуальный хост...", 0, Enabled::Always, {}, kOther,
   &TfMain::N2Click},
  // No server: php.ini is the bundle's own.
  {kCmdPhpIni, "php.ini", 0, Enabled::SettingsFileExists, {}, kOther, &TfMain::mnuPhpIniClick},
  {kCmdLogs, "Журналы", 0, Enabled::Always, {}, kOther, &TfMain::mnuLogsClick},

  {kCmdApacheStart, "Запустить", 0, Enabled::ServerStopped, kApache, kServerOperation,
   &TfMain::mnuApacheStartClick},
  {kCmdApacheStop, "Остановить", 0, Enabled::ServerRunning, kApache, kServerOperation,
   &TfMain::mnuApacheStopClick},
  {kCmdApacheRestart, "Перезапустить", 0, Enabled::ServerRunning, kApache, kServerOperation,
   &TfMain::mnuApacheRestartClick},
  {kCmdApacheErrorLog, "Журнал ошибок", 0, Enabled::ErrorLogExists, kApache, kOther,
   &TfMain::mnuApacheErrorLogClick},
  {kCmdApacheSettingsFile, "Настройки сервера", 0, Enabled::SettingsFileExists, kApache, kOther,
   &TfMain::mnuApacheSettingsClick},
  {kCmdMySqlStart, "Запустить", 0, Enabled::ServerStopped, kMySql, kServerOperation,
   &TfMain::mnuMySqlStartClick},
  {kCmdMySqlStop, "Остановить", 0, Enabled::ServerRunning, kMySql, kServerOperation,
   &TfMain::mnuMySqlStopClick},
  {kCmdMySqlRestart, "Перезапустить", 0, Enabled::ServerRunning, kMySql, kServerOperation,
   &TfMain::mnuMySqlRestartClick},
  {kCmdMySqlErrorLog, "Журнал ошибок", 0, Enabled::ErrorLogExists, kMySql, kOther,
   &TfMain::mnuMySqlErrorLogClick},
  {kCmdMySqlSettingsFile, "Настройки сервера", 0, Enabled::SettingsFileExists, kMySql, kOther,
   &TfMain::mnuMySqlSettingsClick},
  {kCmdFtpServStart, "Запустить", 0, Enabled::ServerStopped, kFtpServ, kServerOperation,
   &TfMain::mnuFtpServStartClick},
  {kCmdFtpServStop, "Остановить", 0, Enabled::ServerRunning, kFtpServ, kServerOperation,
   &TfMain::mnuFtpServStopClick},
  {kCmdFtpServRestart, "Перезапустить", 0, Enabled::ServerRunning, kFtpServ, kServerOperation,
   &TfMain::mnuFtpServRestartClick},
  {kCmdFtpServErrorLog, "Журнал ошибок", 0, Enabled::ErrorLogExists, kFtpServ, kOther,
   &TfMain::mnuFtpServErrorLogClick},
  {kCmdFtpServSettingsFile, "Настройки сервера", 0, Enabled::SettingsFileExists, kFtpServ, kOther,
   &TfMain::mnuFtpServSettingsClick},

  {kCmdConfig, "Настройки...", IDB_MENU_CONFIG, Enabled::Always, {}, kOther,
   &TfMain::mnuConfigClick},
  {kCmdAbout, "О программе...", IDB_MENU_ABOUT, Enabled::Always, {}, kOther,
   &TfMain::mnuAboutClick},
  {kCmdExit, "Выход", 0, Enabled::Always, {}, kOther, &TfMain::mnuExitClick},

  // The servers' buttons; their captions follow the servers' state.
  {kCmdApacheButton, nullptr, 0, Enabled::Always, {}, kServerOperation, &TfMain::bbApacheClick},
  {kCmdMySqlButton, nullptr, 0, Enabled::Always, {}, kServerOperation, &TfMain::bbMySqlClick},
  {kCmdFtpServButton, nullptr, 0, Enabled::Always, {}, kServerOperation, &TfMain::bbFtpServClick},
  {kCmdApacheButtonRestart, "Перезапустить", 0, Enabled::Always, {}, kServerOperation,
   &TfMain::mnuApacheRestartClick},
  {kCmdMySqlButtonRestart, "Перезапустить", 0, Enabled::Always, {}, kServerOperation,
   &TfMain::mnuMySqlRestartClick},
  {kCmdFtpServButtonRestart, "Перезапустить", 0, Enabled::Always, {}, kServerOperation,
   &TfMain::mnuFtpServRestartClick},
  {kCmdProjectSite, nullptr, 0, Enabled::Always, {}, kOther, &TfMain::lblQuorvelClick},
  {kCmdApacheLogs, "Журналы", 0, Enabled::Always, {}, kOther, &TfMain::mnuApacheLogsClick},
  {kCmdMySqlLogs, "Журналы", 0, Enabled::Always, {}, kOther, &TfMain::mnuMySqlLogsClick},
  {kCmdFtpServLogs, "Журналы", 0, Enabled::Always, {}, kOther, &TfMain::mnuFtpServLogsClick},
};

// Fills the id only: caption and picture stay empty because they belong to the command's row. The
// id therefore needs a row in kCommands with a caption that is not nullptr.
constexpr MenuEntry Item(unsigned id) { return {MenuEntry::kItem, id, nullptr, 0}; }
// Unqualified, this name means the finished entry, as used in the lists below;
// MenuEntry::kSeparator is the enumerator that gives its kind. The same holds for kEndSubmenu.
constexpr MenuEntry kSeparator = {MenuEntry::kSeparator, 0, nullptr, 0};
// Opens a submenu: the entries that follow belong to it until kEndSubmenu. It is no command
// itself, so its id is 0 and it brings its own caption and picture.
constexpr MenuEntry Submenu(const char* caption, int picture) {
  return {MenuEntry::kSubmenu, 0, caption, picture};
}
// Each Submenu needs one of these; without it the entries meant for the outer menu would still
// count as part of the submenu.
constexpr MenuEntry kEndSubmenu = {MenuEntry::kEndSubmenu, 0, nullptr, 0};

// The array is flat and in display order; the indentation only helps the reader. For example,
// Submenu("MySQL") is followed by five items and kEndSubmenu, and the next entry is back at the
// top level. Submenus here are one level deep.
constexpr MenuEntry kTrayMenu[] = {
  Item(kCmdMainWindow),
  kSeparator,
  Item(kCmdSmallPanel),
  kSeparator,
  Item(kCmdStartAll), Item(kCmdStopAll), Item(kCmdRestartAll),
  kSeparator,
  Item(kCmdRestoreHosts),
  Submenu("Управление", IDB_MENU_TOOLS),
    Item(kCmdLocalhost), Item(kCmdFolderVhosts),
    kSeparator,
    Item(kCmdMySqlClient), Item(kCmdPhpMyAdmin), Item(kCmdSypexDumper), Item(kCmdSitesList),
    kSeparator,
    Item(kCmdNewHost),
    kSeparator,
    Item(kCmdPhpIni),
  kEndSubmenu,
  Item(kCmdLogs),
  kSeparator,
  Submenu("Apache", IDB_MENU_APACHE),
    Item(kCmdApacheStart), Item(kCmdApacheStop), Item(kCmdApacheRestart), Item(kCmdApacheErrorLog),
    Item(kCmdApacheSettingsFile),
  kEndSubmenu,
  Submenu("MySQL", IDB_MENU_MYSQL),
    Item(kCmdMySqlStart), Item(kCmdMySqlStop), Item(kCmdMySqlRestart), Item(kCmdMySqlErrorLog),
    Item(kCmdMySqlSettingsFile),
  kEndSubmenu,
  Submenu("SlimFTP", IDB_MENU_FTPSERV),
    Item(kCmdFtpServStart), Item(kCmdFtpServStop), Item(kCmdFtpServRestart),
    Item(kCmdFtpServErrorLog), Item(kCmdFtpServSettingsFile),
  kEndSubmenu,
  kSeparator,
  Item(kCmdConfig), Item(kCmdAbout),
  kSeparator,
  Item(kCmdExit),
};

// By ServerId.
constexpr MenuEntry kServerButtonMenus[][4] = {
  {Item(kCmdApacheButtonRestart), Item(kCmdApacheErrorLog), Item(kCmdApacheSettingsFile),
   Item(kCmdApacheLogs)},
  {Item(kCmdMySqlButtonRestart), Item(kCmdMySqlErrorLog), Item(kCmdMySqlSettingsFile),
   Item(kCmdMySqlLogs)},
  {Item(kCmdFtpServButtonRestart), Item(kCmdFtpServErrorLog), Item(kCmdFtpServSettingsFile),
   Item(kCmdFtpServLogs)},
};
// clang-format on

}  // namespace

// A pointer and a count over the static table, nothing copied, so the view stays valid as long as
// the program runs. The count comes from the array itself and follows when rows are added.
Rows<CommandRow> Commands() { return {kCommands, std::size(kCommands)}; }

// Searches from the top and returns the first match, so ids must be unique. The id enums keep
// apart by their ranges: the first runs from 1001 to 1025, the button restarts start at 1101.
const CommandRow* FindCommand(unsigned id) {
  // The loop variable has to be a reference: its address is returned, and the address of a copy
  // would dangle.
  for (const CommandRow& row : kCommands)
    if (row.id == id) return &row;
  // Reached for an id without a row, such as 1026, or the 0 that separators and submenus carry.
  // Callers must test for nullptr before using the handler.
  return nullptr;
}

Rows<MenuEntry> TrayMenu() { return {kTrayMenu, std::size(kTrayMenu)}; }

// The id's number is the row index, so ServerId must count Apache, MySql, FtpServ as 0, 1, 2, and
// another value would index outside the table. The popup's restart item is a command of its own:
// it shares the handler of the tray's restart item, but its rule is Always instead of
// ServerRunning.
Rows<MenuEntry> ServerButtonMenu(ServerId id) {
  // The reference keeps the array type, which std::size needs; plain auto would decay to a
  // pointer. The count is 4 for each server: a row written with fewer entries would be padded with
  // a zeroed one, an item with id 0.
  const auto& menu = kServerButtonMenus[static_cast<int>(id)];
  return {menu, std::size(menu)};
}

}  // namespace panel
