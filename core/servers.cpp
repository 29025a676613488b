/*
 * Holds the fixed facts of each server and turns a configured executable value into the full path,
 * from which the working folder is then cut. Paths are handled as plain text; the disk is never
 * consulted.
 */
#include "core/servers.h"

#include "core/text.h"

namespace tarn {

const ServerInfo& Info(ServerId id) {
  // Indexed by ServerId's numeric value, so the rows must stay in the enum's order.
  static const ServerInfo table[] = {
      {"ApacheExe", "apache\\bin\\httpd.exe", "Apache", "", "Не удалось запустить Apache Server",
       false},
      {"MySQLExe", "mysql\\bin\\mysqld.exe", "MySQL", " --standalone",
       "Не удалось запустить MySQL Server", false},
      {"FTPServ", "ftpserv\\SlimFTPd.exe", "SlimFTP", "", "Не удалось запустить FTP Server", true},
  };
  return table[static_cast<int>(id)];
}

namespace {
bool IsAbsolute(const std::string& v) {
  // Two characters are enough, so "C:x" counts as absolute too.
  const bool drive = v.size() >= 2 && v[1] == ':' &&
                     ((v[0] >= 'A' && v[0] <= 'Z') || (v[0] >= 'a' && v[0] <= 'z'));
  const bool unc = v.size() >= 2 && v[0] == '\\' && v[1] == '\\';
  return drive || unc;
}

// "C:\" of "C:\srv\", "\\host\share\" of "\\host\share\srv\".
std::string RootOf(const std::string& appDir) {
  if (appDir.size() >= 2 && appDir[1] == ':') return appDir.substr(0, 2) + "\\";
  if (appDir.rfind("\\\\", 0) == 0) {
    auto host = appDir.find('\\', 2);
    if (host == std::string::npos) return appDir;
    auto share = appDir.find('\\', host + 1);
    return share == std::string::npos ? appDir + "\\" : appDir.substr(0, share + 1);
  }
  return appDir;
}
}  // namespace

std::string ResolveServerPath(const std::string& appDir, const std::string& exeValue) {
  if (IsAbsolute(exeValue)) return exeValue;
  if (!exeValue.empty() && exeValue[0] == '\\') {
    std::string root = RootOf(appDir);
    // RootOf's closing backslash is dropped because exeValue brings its own: "C:\srv\" with
    // "\bin\a.exe" gives "C:\bin\a.exe".
    return root.substr(0, root.size() - 1) + exeValue;
  }
  return appDir + exeValue;
}

std::string ServerWorkFolder(const std::string& resolvedPath) {
  return ExtractFileDir(resolvedPath);
}

std::string DosPathOfFinalName(const std::string& finalName) {
  const std::string unc = "\\\\?\\UNC\\";
  const std::string local = "\\\\?\\";
  // Must be tested before the shorter prefix, which also matches it and would leave
  // "UNC\host\share\x".
  if (finalName.rfind(unc, 0) == 0) return "\\\\" + finalName.substr(unc.size());
  if (finalName.rfind(local, 0) == 0) return finalName.substr(local.size());
  return finalName;
}

}  // namespace tarn
