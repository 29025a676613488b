// Which TCP ports each server listens on, and who holds a port when a server cannot have it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/process_table.h"
#include "core/servers.h"

namespace tarn {

// One listening TCP socket of the machine, IPv4 or IPv6, and the id of the process that owns it.
struct PortListener {
  uint16_t port = 0;
  uint32_t ownerPid = 0;
};

// The ports of every Listen directive of an httpd.conf text, each once, in their order: "80",
// "0.0.0.0:80", "[::]:8080", "127.0.0.1:8080 https". 80 when there is none.
std::vector<uint16_t> ApacheListenPorts(const std::string& httpdConf);

// The port of [mysqld] in a my.ini text (the last one given), 3306 when there is none.
uint16_t MySqlPort(const std::string& myIni);

// The FTP server's fixed port.
constexpr uint16_t kFtpPort = 21;

// The ports of a server as its configuration under appDir gives them now; a missing or
// unreadable file gives the server's default.
std::vector<uint16_t> ServerPorts(ServerId id, const std::string& appDir);

// Who a port's owner is, for the user: its executable path and id, "System (PID 4)" for
// Windows itself (the HTTP service that IIS and other Windows services share), and
// "неизвестный процесс" for id 0 or a process whose path cannot be read.
std::string PortOwnerText(uint32_t ownerPid, const TLpModuleInfoArray& processes);

// "Порт 80 занят: <owner>".
std::string BusyPortText(uint16_t port, const std::string& ownerText);

}  // namespace tarn
