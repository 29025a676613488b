// Which TCP addresses and ports each server listens on, and who holds a port when a server
// cannot have it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ip_address.h"
#include "core/process_table.h"
#include "core/servers.h"

namespace tarn {

// One listening TCP socket of the machine and the id of the process that owns it. Without an
// address (family Any) it stands for one on every address.
struct PortListener {
  PortListener() = default;
  PortListener(uint16_t onPort, uint32_t pid, IpAddress at = {})
      : port(onPort), ownerPid(pid), address(at) {}

  uint16_t port = 0;
  uint32_t ownerPid = 0;
  IpAddress address;
};

// An address and port a server will ask for.
struct ListenEndpoint {
  IpAddress address;
  uint16_t port = 0;

  bool operator==(const ListenEndpoint& other) const {
    return port == other.port && address == other.address;
  }
};

// Whether the listener keeps the server from binding the endpoint: the same port, and
// addresses that overlap. A wildcard overlaps every address of its family; an IPv6 wildcard
// also every IPv4 address, since the table shows a dual-stack socket as IPv6 only.
bool Blocks(const PortListener& listener, const ListenEndpoint& wanted);

// The endpoint of a Listen directive's first argument: "80", "1.2.3.4:80", "[::1]:80",
// "[::]:80"; nothing for a port out of 1..65535.
std::optional<ListenEndpoint> ParseListenArgument(std::string_view argument);

// The endpoints of the Listen directives of one httpd.conf text that Apache would obey, each
// once, in their order: "80", "0.0.0.0:80", "[::]:8080", "127.0.0.1:8080 https". A line inside
// <IfModule m> counts only once m is built in (core, the Windows MPM) or loaded by a LoadModule
// line above it, inside <IfDefine X> only once a Define gave X; "!" turns either round, and a
// section inside one that does not count does not either. ${X} stands for X's Define. Included
// files are not read here. Port 80 on every address when there is none.
std::vector<ListenEndpoint> ApacheListens(const std::string& httpdConf);

// Where the MySQL server listens by a my.ini text: `port` and `bind-address` (several
// separated by commas; "*" and "::" for every address) of [mysqld], [server], [mariadb] and the
// versioned [mysqld-N.N] and [mariadb-N.N], the last one given; 3306 on every address where
// they are not given; nothing under skip-networking.
std::vector<ListenEndpoint> MySqlListens(const std::string& myIni);

// The FTP server's fixed port.
constexpr uint16_t kFtpPort = 21;

// Where a server listens as its configuration under appDir gives it now; a missing or
// unreadable file gives the server's default. Apache's is read as ApacheListens reads a text,
// following Include and IncludeOptional where Apache would: a relative path from ServerRoot,
// taken to be the bundle's folder (as ravelto writes it); wildcards ("*", "?", "[a-z]") in any part, matched in
// either case, a leading full stop only where written, files in name order; a folder read whole.
// Only files of the bundle are read: an absolute path under ServerRoot or the bundle's folder.
std::vector<ListenEndpoint> ServerListens(ServerId id, const std::string& appDir);

// Who a port's owner is, for the user: its executable path and id, "System (PID 4)" for
// Windows itself (the HTTP service that IIS and other Windows services share), and
// "неизвестный процесс" for id 0 or a process whose path cannot be read.
std::string PortOwnerText(uint32_t ownerPid, const TLpModuleInfoArray& processes);

// A Windows service that runs now, as the service control manager names it.
struct RunningService {
  std::string name;         // "W3SVC"
  std::string displayName;  // "Служба веб-публикации"
};

// Which services tell the user more of a port's holder: for System, Windows' HTTP service
// holds the port for the services that depend on it; a svchost.exe is its services'.
enum class HolderServices { None, HttpDependents, InProcess };
HolderServices HolderServicesOf(uint32_t ownerPid, const std::string& holderPath);
// The name of the service whose dependents HttpDependents asks for.
constexpr char kHttpService[] = "HTTP";

// Appended to the owner's text: " — служба: Служба веб-публикации (W3SVC)", " — службы: A (a),
// B (b)"; empty without services.
std::string HolderServicesText(const std::vector<RunningService>& services);

// "Порт 80 занят: <owner>".
std::string BusyPortText(uint16_t port, const std::string& ownerText);

}  // namespace tarn
