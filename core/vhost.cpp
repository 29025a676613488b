#include "core/vhost.h"

namespace tarn {

bool IsAcceptableHostName(const std::string& name) {
  // Windows drops a trailing blank or dot when it makes a folder ("." and ".." among them).
  if (!name.empty() && (name.back() == ' ' || name.back() == '.')) return false;
  return name.find_first_of("\\/:") == std::string::npos;
}

std::array<std::string, 3> HostFolders(const std::string& appDir, const std::string& name) {
  const std::string host = appDir + "vhosts\\" + name;
  return {host, host + "\\www", host + "\\www\\cgi-bin"};
}

std::string FolderErrorText(unsigned long code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    default: return "I/O error " + std::to_string(code);
  }
}

}  // namespace tarn
