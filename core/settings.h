// Every section and key of config.ini with the default its readers use, in one place.
#pragma once
#include <cstdint>
#include <string>

#include "core/servers.h"

namespace tarn {

class ProfileFile;

namespace settings {

struct IntKey {
  const char* section;
  const char* key;
  int32_t def;
};
struct BoolKey {
  const char* section;
  const char* key;
  bool def;
};
struct TextKey {
  const char* section;
  const char* key;
  const char* def;
};

constexpr const char* kFileName = "config.ini";  // beside the panel's executable

// [MainWindow]: position saved at shutdown; Left and Top both 0 mean no saved position.
constexpr IntKey kMainWindowLeft{"MainWindow", "Left", 0};
constexpr IntKey kMainWindowTop{"MainWindow", "Top", 0};
constexpr BoolKey kMainWindowHidden{"MainWindow", "Hidden", false};

// [LogsWindow]: the logs window's place and size, saved as it closes; Width 0 means none saved.
constexpr IntKey kLogsWindowLeft{"LogsWindow", "Left", 0};
constexpr IntKey kLogsWindowTop{"LogsWindow", "Top", 0};
constexpr IntKey kLogsWindowWidth{"LogsWindow", "Width", 0};
constexpr IntKey kLogsWindowHeight{"LogsWindow", "Height", 0};

// [Files]: the servers' executables; defaults come with the server table.
TextKey ServerExeKey(ServerId id);

// [Tools]. "%1" in HomeFolderCommand stands for AppDir.
constexpr TextKey kHomeFolderCommand{"Tools", "HomeFolderCommand", "explorer.exe %1vhosts"};
constexpr TextKey kMySQLClientCommand{"Tools", "MySQLClientCommand",
                                      "mysql\\bin\\mysql.exe -u root"};
constexpr BoolKey kInitHosts{"Tools", "InitHosts", true};
constexpr TextKey kInitCommand{"Tools", "InitCommand", "php\\php.exe -n etc\\init_vh.php"};
constexpr TextKey kRestoreCommand{"Tools", "RestoreCommand", "php\\php.exe -n etc\\restore_vh.php"};

// [Misc]
constexpr BoolKey kAutoStart{"Misc", "AutoStart", false};
constexpr BoolKey kShowBalloon{"Misc", "ShowBalloon", true};
constexpr BoolKey kCloseQuery{"Misc", "CloseQuery", true};
constexpr BoolKey kAutoStop{"Misc", "AutoStop", false};

// [Toolbar]
constexpr IntKey kToolbarLeft{"Toolbar", "Left", 0};
constexpr IntKey kToolbarTop{"Toolbar", "Top", 0};
constexpr BoolKey kToolbarOnTop{"Toolbar", "OnTop", true};
constexpr BoolKey kToolbarHidden{"Toolbar", "Hidden", false};

int32_t Read(const ProfileFile& file, const IntKey& k);
bool Read(const ProfileFile& file, const BoolKey& k);
std::string Read(const ProfileFile& file, const TextKey& k);
void Write(ProfileFile& file, const IntKey& k, int32_t value);
void Write(ProfileFile& file, const BoolKey& k, bool value);

}  // namespace settings
}  // namespace tarn
