/*
 * Turns server configuration into the endpoints a server will ask for, tests them against
 * listening sockets, and words the result for the user. Apache and MySQL settings are read into
 * lists of address and port without duplicates, with defaults filled in where the text gives none.
 * The overlap test takes one such endpoint and one listener at a time. The text helpers build on
 * each other: the owner's text first, then its services appended, then the sentence about the busy
 * port around it. No state is kept between calls.
 */
#include "core/ports.h"

#include <optional>
#include <string_view>

#include "core/apache_config.h"
#include "core/fileio.h"
#include "core/mysql_options.h"
#include "core/text.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

constexpr uint16_t kApacheDefaultPort = 80;
constexpr uint16_t kMySqlDefaultPort = 3306;
constexpr uint32_t kSystemPid = 4;

void AddOnce(std::vector<ListenEndpoint>& listens, const ListenEndpoint& endpoint) {
  for (const ListenEndpoint& listen : listens)
    if (listen == endpoint) return;
  listens.push_back(endpoint);
}

// Where Apache listens by the configuration of the bundle in appDir or, without one, by the one
// text given, following no include.
std::vector<ListenEndpoint> ApacheEndpoints(const std::string& appDir, std::string_view text) {
  std::vector<ListenEndpoint> listens;
  ApacheConfigReader reader(appDir, ApacheConfigReader::Sections::Obeyed);
  // The callback fills the list while the reader runs, so it has to be set before either read
  // below.
  reader.OnDirective([&](const ApacheDirective& directive) {
    if (!EqualNoCase(directive.name, "Listen"sv)) return;
    if (const std::optional<ListenEndpoint> endpoint = ParseListenArgument(directive.Arg(0)))
      AddOnce(listens, *endpoint);
  });
  if (appDir.empty()) {
    reader.ReadText(text);
  } else {
    reader.ReadFile(appDir + "apache\\conf\\httpd.conf");
  }
  // A Listen whose argument does not parse adds nothing, so a configuration with only such lines
  // also ends up on port 80.
  if (listens.empty()) listens.push_back({IpAddress{}, kApacheDefaultPort});
  return listens;
}

}  // namespace

bool Blocks(const PortListener& listener, const ListenEndpoint& wanted) {
  if (listener.port != wanted.port) return false;
  // Both sides are unmapped first, so that an IPv4 address written in IPv6 form is compared as
  // IPv4.
  const IpAddress held = Unmapped(listener.address);
  const IpAddress asked = Unmapped(wanted.address);
  if (held.family == IpFamily::Any || asked.family == IpFamily::Any) return true;
  if (held.family == asked.family) return held.IsWildcard() || asked.IsWildcard() || held == asked;
  // An IPv4 wildcard does not take IPv6 addresses; an IPv6 one may be dual-stack.
  return asked.family == IpFamily::V4 && held.IsWildcard();
}

std::optional<ListenEndpoint> ParseListenArgument(std::string_view arg) {
  ListenEndpoint endpoint;
  // "[::1]:80" has its port after the bracket; a bracket without one is no endpoint.
  size_t colon = arg.rfind(':');
  if (!arg.empty() && arg.front() == '[') {
    colon = arg.find("]:");
    // The test sees the bracket's position, then the increment moves on to the colon: in
    // "[::1]:80" from 4 to 5, leaving "[::1]" as the address and "80" as the port.
    if (colon++ == std::string_view::npos) return std::nullopt;
  }
  if (colon != std::string_view::npos) endpoint.address = ParseIpAddress(arg.substr(0, colon));
  // Without a colon, npos + 1 wraps to 0 and the whole argument is read as the port.
  endpoint.port = PortNumber(arg.substr(colon + 1));
  if (endpoint.port == 0) return std::nullopt;
  return endpoint;
}

std::vector<ListenEndpoint> ApacheListens(const std::string& httpdConf) {
  return ApacheEndpoints({}, httpdConf);
}

std::vector<ListenEndpoint> MySqlListens(const std::string& myIni) {
  uint16_t port = kMySqlDefaultPort;
  std::string_view bindAddress;
  bool networking = true;
  ForEachMySqlOption(myIni, MySqlReader::Server, [&](const MySqlOption& option) {
    if (IsMySqlOption(option.key, "skip-networking"sv)) {
      // A boolean option given without a value is on; 0, OFF and FALSE turn it off.
      const std::string_view value = option.value;
      networking = value == "0"sv || EqualNoCase(value, "off"sv) || EqualNoCase(value, "false"sv);
    } else if (!option.hasValue) {
    } else if (IsMySqlOption(option.key, "port"sv)) {
      // A value that is no valid port leaves the earlier one standing, be it the default or a
      // previous line's.
      if (const uint16_t number = PortNumber(option.value)) port = number;
    } else if (IsMySqlOption(option.key, "bind-address"sv)) {
      bindAddress = option.value;
    }
  });
  std::vector<ListenEndpoint> listens;
  if (!networking) return listens;  // named pipes or shared memory only: no port at all
  // "*" and "::" take every address of both families; several are separated by commas.
  for (size_t at = 0; at <= bindAddress.size();) {
    size_t end = bindAddress.find(',', at);
    if (end == std::string_view::npos) end = bindAddress.size();
    IpAddress address = ParseIpAddress(TrimControl(bindAddress.substr(at, end - at)));
    at = end + 1;
    // Family Any makes the overlap test match listeners of both families, which an IPv6 wildcard
    // would not do for an IPv4 one.
    if (address.family == IpFamily::V6 && address.IsWildcard()) address = IpAddress{};
    AddOnce(listens, {address, port});
  }
  return listens;
}

std::vector<ListenEndpoint> ServerListens(ServerId id, const std::string& appDir) {
  if (id == ServerId::Apache) return ApacheEndpoints(appDir, {});
  if (id == ServerId::MySql) {
    std::string text;
    // The result is not checked: a text left empty goes through the same parsing and gives the
    // default port.
    ReadWholeFile(appDir + "mysql\\my.ini", text);
    return MySqlListens(text);
  }
  return {{IpAddress{}, kFtpPort}};
}

std::string PortOwnerText(uint32_t ownerPid, const TLpModuleInfoArray& processes) {
  const std::string pidText = " (PID " + std::to_string(ownerPid) + ")";
  if (ownerPid == 0) return "неизвестный процесс";
  // Decided before the table is searched, so this owner is named even when its entry has no path.
  if (ownerPid == kSystemPid) return "System" + pidText;
  for (const TLpModuleInfo& entry : processes) {
    if (entry.ProcessID != ownerPid) continue;
    // A fixed name ("UNKNOWN" and the like) is no path: the process could not be read.
    if (entry.FileName.find('\\') != std::string::npos) return entry.FileName + pidText;
    break;
  }
  return "неизвестный процесс" + pidText;
}

HolderServices HolderServicesOf(uint32_t ownerPid, const std::string& holderPath) {
  if (ownerPid == kSystemPid) return HolderServices::HttpDependents;
  // Without a backslash, npos + 1 wraps to 0 and the whole string is compared as the file name.
  const size_t name = holderPath.find_last_of('\\') + 1;
  if (ownerPid != 0 && EqualNoCase(std::string_view(holderPath).substr(name), "svchost.exe"sv))
    return HolderServices::InProcess;
  return HolderServices::None;
}

std::string HolderServicesText(const std::vector<RunningService>& services) {
  if (services.empty()) return {};
  std::string text = services.size() == 1 ? " — служба: " : " — службы: ";
  for (size_t i = 0; i < services.size(); ++i) {
    const RunningService& service = services[i];
    if (i > 0) text += ", ";
    text += service.displayName.empty() ? service.name
                                        : service.displayName + " (" + service.name + ")";
  }
  return text;
}

std::string BusyPortText(uint16_t port, const std::string& ownerText) {
  return "Порт " + std::to_string(port) + " занят: " + ownerText;
}

}  // namespace tarn
