#include "core/ports.h"

#include <algorithm>
#include <string_view>

#include "core/fileio.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr uint16_t kApacheDefaultPort = 80;
constexpr uint16_t kMySqlDefaultPort = 3306;
constexpr uint32_t kSystemPid = 4;

// The line that starts at `at`, trimmed, and `at` moved behind its line break. Lines end at LF;
// a CR, before it or anywhere in the line, separates words as a blank does.
std::string_view NextLine(std::string_view text, size_t& at) {
  size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = TrimBlanksAndLineBreaks(text.substr(at, end - at));
  at = end + 1;
  return line;
}

// The text up to the first blank or line break.
std::string_view FirstWord(std::string_view text) {
  size_t end = 0;
  while (end < text.size() && !IsBlank(text[end]) && !IsLineBreak(text[end])) ++end;
  return text.substr(0, end);
}

std::string_view Unquoted(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
      text.back() == text.front())
    return text.substr(1, text.size() - 2);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SamePath(a, b);
}

// 1..65535 written in digits only; 0 for anything else.
uint16_t PortNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return 0;
  uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : 0;
}

// The port of a Listen argument: "80", "1.2.3.4:80", "[::1]:80".
uint16_t ListenArgumentPort(std::string_view arg) {
  if (!arg.empty() && arg.front() == '[') {
    const size_t close = arg.find("]:");
    return close == std::string_view::npos ? 0 : PortNumber(arg.substr(close + 2));
  }
  const size_t colon = arg.rfind(':');
  return PortNumber(colon == std::string_view::npos ? arg : arg.substr(colon + 1));
}

std::string TextOfFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return {};
  return bytes;
}

}  // namespace

std::vector<uint16_t> ApacheListenPorts(const std::string& httpdConf) {
  std::vector<uint16_t> ports;
  for (size_t at = 0; at < httpdConf.size();) {
    const std::string_view line = NextLine(httpdConf, at);
    const std::string_view name = FirstWord(line);
    if (!EqualsNoCase(name, "Listen")) continue;
    const std::string_view argument = TrimBlanksAndLineBreaks(line.substr(name.size()));
    const uint16_t port = ListenArgumentPort(Unquoted(FirstWord(argument)));
    if (port != 0 && std::find(ports.begin(), ports.end(), port) == ports.end())
      ports.push_back(port);
  }
  if (ports.empty()) ports.push_back(kApacheDefaultPort);
  return ports;
}

uint16_t MySqlPort(const std::string& myIni) {
  uint16_t port = kMySqlDefaultPort;
  bool inServer = false;
  for (size_t at = 0; at < myIni.size();) {
    const std::string_view line = NextLine(myIni, at);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inServer = close != std::string_view::npos &&
                 EqualsNoCase(TrimBlanksAndLineBreaks(line.substr(1, close - 1)), "mysqld");
      continue;
    }
    const size_t eq = line.find('=');
    if (!inServer || eq == std::string_view::npos ||
        !EqualsNoCase(TrimBlanksAndLineBreaks(line.substr(0, eq)), "port"))
      continue;
    std::string_view value = line.substr(eq + 1);
    const size_t comment = value.find_first_of("#;");
    if (comment != std::string_view::npos) value = value.substr(0, comment);
    if (const uint16_t number = PortNumber(Unquoted(TrimBlanksAndLineBreaks(value))))
      port = number;
  }
  return port;
}

std::vector<uint16_t> ServerPorts(ServerId id, const std::string& appDir) {
  switch (id) {
    case ServerId::Apache:
      return ApacheListenPorts(TextOfFile(appDir + "apache\\conf\\httpd.conf"));
    case ServerId::MySql:
      return {MySqlPort(TextOfFile(appDir + "mysql\\my.ini"))};
    case ServerId::FtpServ:
      break;
  }
  return {kFtpPort};
}

std::string PortOwnerText(uint32_t ownerPid, const TLpModuleInfoArray& processes) {
  const std::string pidText = " (PID " + std::to_string(ownerPid) + ")";
  if (ownerPid == 0) return "неизвестный процесс";
  if (ownerPid == kSystemPid) return "System" + pidText;
  for (const TLpModuleInfo& entry : processes) {
    if (entry.ProcessID != ownerPid) continue;
    // A fixed name ("UNKNOWN" and the like) is no path: the process could not be read.
    if (entry.FileName.find('\\') != std::string::npos) return entry.FileName + pidText;
    break;
  }
  return "неизвестный процесс" + pidText;
}

std::string BusyPortText(uint16_t port, const std::string& ownerText) {
  return "Порт " + std::to_string(port) + " занят: " + ownerText;
}

}  // namespace tarn
