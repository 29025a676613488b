// The three servers of the bundle and where their executables are.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tarn {

enum class ServerId { Apache = 0, MySql = 1, FtpServ = 2 };
constexpr std::array<ServerId, 3> kAllServers = {ServerId::Apache, ServerId::MySql,
                                                 ServerId::FtpServ};

struct ServerInfo {
  const char* exeKey;         // key in [Files]
  const char* defaultExe;     // built-in value, relative to AppDir
  const char* shownAs;        // "Apache", "MySQL", "SlimFTP"
  const char* parameters;     // the child's whole command line
  const char* launchFailure;  // text of the box after a failed launch
  bool ownWorkFolder;         // started in its executable's folder rather than AppDir
};
const ServerInfo& Info(ServerId id);

// The one full path used to launch, detect and stop a server: a relative value is joined to
// AppDir (which ends in a backslash), a value with one leading backslash to the root of AppDir's
// drive, and an absolute value (drive letter, or two leading backslashes) is kept as it is.
std::string ResolveServerPath(const std::string& appDir, const std::string& exeValue);

// The working folder of a server that runs in its own folder: the resolved path up to and
// including its last backslash.
std::string ServerWorkFolder(const std::string& resolvedPath);

// The usual form of a path that GetFinalPathNameByHandleW gave: "\\?\C:\x" becomes "C:\x",
// "\\?\UNC\host\share\x" becomes "\\host\share\x"; any other text is kept as it is.
std::string DosPathOfFinalName(const std::string& finalName);

}  // namespace tarn
