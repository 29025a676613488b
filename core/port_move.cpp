#include "core/port_move.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/apache_config.h"
#include "core/fileio.h"
#include "core/ini_key.h"
#include "core/lines.h"
#include "core/mysql_options.h"
#include "core/profile.h"
#include "core/text.h"

namespace tarn {

using namespace std::string_view_literals;

namespace {

constexpr char kHttpdConf[] = "apache\\conf\\httpd.conf";
constexpr char kMyIni[] = "mysql\\my.ini";
constexpr uint16_t kHttpPort = 80;
constexpr uint16_t kMySqlDefaultPort = 3306;

// Where a value naming a port stands in a file: [begin, end), its quotes and a section's ">"
// left out.
struct PortValue {
  size_t begin = 0, end = 0;
  bool listen = false;  // a Listen argument, whose port may stand alone
  bool name = false;    // a ServerName or ServerAlias: no port of the server's own
};

// The port a value names: the digits behind its last ":", or, for a Listen, the whole value.
uint16_t PortOf(std::string_view value, bool listen) {
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos) return listen ? PortNumber(value) : 0;
  // "[::1]" is an address without a port.
  if (value.find(']', colon) != std::string_view::npos) return 0;
  return PortNumber(value.substr(colon + 1));
}

// One Apache configuration file: its path, bytes, and the values in it that can name a port.
struct ApacheFile {
  std::string path;
  bool backup = true;
  std::string bytes;
  std::vector<PortValue> values;
};

// The values of Listen, <VirtualHost>, ServerName and ServerAlias in one file's lines. A line
// continued by a backslash is read as its own: these directives fit on one.
std::vector<PortValue> PortValuesIn(std::string_view bytes) {
  std::vector<PortValue> values;
  LineReader lines(bytes, FirstLineStart(bytes));
  for (LineSpan span; lines.Next(span);) {
    const std::string_view line = lines.Text(span);
    const std::vector<ApacheWord> words = SplitApacheWords(line);
    if (words.empty()) continue;
    const std::string& name = words[0].text;
    const bool listen = EqualNoCase(name, "Listen"sv);
    const bool host = EqualNoCase(name, "<VirtualHost"sv);
    if (!listen && !host && !EqualNoCase(name, "ServerName"sv) &&
        !EqualNoCase(name, "ServerAlias"sv))
      continue;
    // Listen's later argument is a protocol ("https"), not an address.
    const size_t last = listen ? std::min<size_t>(words.size(), 2) : words.size();
    for (size_t i = 1; i < last; ++i) {
      size_t begin = span.begin + words[i].begin, end = span.begin + words[i].end;
      if (host && end > begin && bytes[end - 1] == '>') --end;
      if (words[i].quote && end - begin >= 2 && bytes[end - 1] == words[i].quote) {
        ++begin;
        --end;
      }
      if (end > begin) values.push_back({begin, end, listen, !listen && !host});
    }
  }
  return values;
}

// httpd.conf and every file an Include of any section reaches, as they are now.
std::vector<ApacheFile> ApacheFiles(const std::string& appDir) {
  std::vector<ApacheFile> files;
  const std::string httpd = appDir + kHttpdConf;
  ApacheConfigReader reader(appDir, ApacheConfigReader::Sections::All);
  reader.ReadFile(httpd);
  std::vector<ApacheConfigReader::IncludedFile> paths{{httpd, false}};
  paths.insert(paths.end(), reader.Included().begin(), reader.Included().end());
  for (const ApacheConfigReader::IncludedFile& included : paths) {
    ApacheFile& file = files.emplace_back();
    file.path = included.path;
    // A copy Apache would read as configuration too would repeat the old Listen.
    file.backup = !included.bakRead;
    if (!FileExists(file.path) || !ReadWholeFile(file.path, file.bytes)) {
      files.pop_back();
      continue;
    }
    file.values = PortValuesIn(file.bytes);
  }
  return files;
}

// Every value of `port` in my.ini's text that the server or its clients read (a group both
// read once), and which of them named a port at all.
struct MyIniPorts {
  std::vector<PortValue> values;
  bool serverNamesPort = false;
  bool clientNamesPort = false;
};

MyIniPorts MyIniPortValues(std::string_view text) {
  MyIniPorts found;
  for (const MySqlReader reader : {MySqlReader::Server, MySqlReader::Client}) {
    ForEachMySqlOption(text, reader, [&](const MySqlOption& option) {
      if (!option.hasValue || !IsMySqlOption(option.key, "port"sv)) return;
      (reader == MySqlReader::Server ? found.serverNamesPort : found.clientNamesPort) = true;
      const size_t begin = static_cast<size_t>(option.value.data() - text.data());
      const PortValue value{begin, begin + option.value.size(), true, false};
      for (const PortValue& known : found.values)
        if (known.begin == value.begin) return;
      found.values.push_back(value);
    });
  }
  return found;
}

// bytes with the port of each value that names held written as port.
std::string WithPortReplaced(const std::string& bytes, const std::vector<PortValue>& values,
                             uint16_t held, uint16_t port) {
  std::string text = bytes;
  const std::string heldText = std::to_string(held), portText = std::to_string(port);
  // From the end, so that the offsets of the earlier ones stay.
  std::vector<PortValue> sorted = values;
  std::sort(sorted.begin(), sorted.end(),
            [](const PortValue& a, const PortValue& b) { return a.begin > b.begin; });
  for (const PortValue& value : sorted) {
    const std::string_view written =
        std::string_view(bytes).substr(value.begin, value.end - value.begin);
    if (PortOf(written, value.listen) != held) continue;
    text.replace(value.end - heldText.size(), heldText.size(), portText);
  }
  return text;
}

// Adds key = value to a section of my.ini (where it names none), keeping the added lines.
void AddMyIniKey(Rewrite& r, const char* section, const std::string& value) {
  InsertedLines inserted;
  r.text = WriteMyIniKey(r.text, section, "port", value, &inserted);
  for (size_t& line : r.added)
    if (line > inserted.after) line += inserted.count;
  for (size_t k = 1; k <= inserted.count; ++k) r.added.push_back(inserted.after + k);
  std::sort(r.added.begin(), r.added.end());
}

bool IsLocalhost(const IpAddress& address) {
  const IpAddress a = Unmapped(address);
  if (a.family == IpFamily::Any || a.IsWildcard()) return true;
  if (a.family == IpFamily::V4) return a.bytes[0] == 127;
  for (size_t i = 0; i < 15; ++i)
    if (a.bytes[i] != 0) return false;
  return a.bytes[15] == 1;
}

}  // namespace

uint16_t ChooseFreePort(ServerId id, uint16_t held, const std::vector<ListenEndpoint>& wanted,
                        const std::vector<uint16_t>& configured,
                        const std::vector<PortListener>& listeners) {
  const auto isFree = [&](uint32_t candidate) {
    const auto port = static_cast<uint16_t>(candidate);
    if (port == held) return false;
    if (std::find(configured.begin(), configured.end(), port) != configured.end()) return false;
    for (const ListenEndpoint& endpoint : wanted) {
      if (endpoint.port != held) continue;
      for (const PortListener& listener : listeners)
        if (Blocks(listener, {endpoint.address, port})) return false;
    }
    return true;
  };
  if (id == ServerId::MySql) {
    for (uint32_t port = 3307; port <= 3399; ++port)
      if (isFree(port)) return static_cast<uint16_t>(port);
    return 0;
  }
  if (id != ServerId::Apache) return 0;
  for (uint32_t port = 8080; port <= 8099; ++port)
    if (isFree(port)) return static_cast<uint16_t>(port);
  for (uint32_t port = held + 1u; port <= 65535; ++port)
    if (isFree(port)) return static_cast<uint16_t>(port);
  return 0;
}

std::vector<uint16_t> ConfiguredPorts(ServerId id, const std::string& appDir) {
  std::vector<uint16_t> ports;
  const auto add = [&](std::string_view bytes, const PortValue& value) {
    const uint16_t port = PortOf(bytes.substr(value.begin, value.end - value.begin), value.listen);
    if (port != 0 && std::find(ports.begin(), ports.end(), port) == ports.end())
      ports.push_back(port);
  };
  if (id == ServerId::Apache) {
    for (const ApacheFile& file : ApacheFiles(appDir))
      for (const PortValue& value : file.values)
        if (!value.name) add(file.bytes, value);
  } else if (id == ServerId::MySql) {
    std::string text;
    if (ReadWholeFile(appDir + kMyIni, text))
      for (const PortValue& value : MyIniPortValues(text).values) add(text, value);
  }
  return ports;
}

ApplyPlan PlanPortMove(ServerId id, const std::string& appDir, uint16_t held, uint16_t port) {
  ApplyPlan plan;
  plan.heading = std::string(Info(id).shownAs) + ": порт " + std::to_string(held) + " → " +
                 std::to_string(port);
  if (id == ServerId::Apache) {
    for (ApacheFile& file : ApacheFiles(appDir)) {
      Rewrite after{WithPortReplaced(file.bytes, file.values, held, port), {}};
      AddPlannedFile(plan, appDir, file.path, false, std::move(file.bytes), std::move(after),
                     file.backup);
    }
  } else if (id == ServerId::MySql) {
    const std::string path = appDir + kMyIni;
    std::string text;
    if (!FileExists(path) || !ReadWholeFile(path, text)) return plan;
    const MyIniPorts found = MyIniPortValues(text);
    Rewrite after{WithPortReplaced(text, found.values, held, port), {}};
    // The server's default port is held: the new one must be written where none is.
    if (!found.serverNamesPort && held == kMySqlDefaultPort) {
      AddMyIniKey(after, "mysqld", std::to_string(port));
      if (!found.clientNamesPort) AddMyIniKey(after, "client", std::to_string(port));
    }
    AddPlannedFile(plan, appDir, path, true, std::move(text), std::move(after));
  }
  NameBackups(plan, appDir);
  return plan;
}

std::string PortMoveQuestion(ServerId id, uint16_t port) {
  return std::string("Перенести ") + Info(id).shownAs + " на свободный порт " +
         std::to_string(port) + " и запустить?";
}

std::string LocalSiteAddress(const std::vector<ListenEndpoint>& apacheListens,
                             std::string_view path) {
  uint16_t port = 0;
  for (const ListenEndpoint& listen : apacheListens) {
    if (!IsLocalhost(listen.address)) continue;
    if (listen.port == kHttpPort) {
      port = 0;
      break;
    }
    if (port == 0) port = listen.port;
  }
  std::string address = "http://localhost";
  if (port != 0) address += ":" + std::to_string(port);
  return address + std::string(path);
}

}  // namespace tarn
