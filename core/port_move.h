// A server moved off a port another program holds: the free port chosen, every line of its
// configuration that names the held port planned anew, and the links that follow Apache's port.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_write.h"
#include "core/ports.h"
#include "core/servers.h"

namespace tarn {

// The first port a server can move to from held: one that no listener blocks at any address
// the server asks held for, that the configuration names nowhere (configured), and that is not
// held itself. Apache's are 8080..8099, then upward from held + 1; MySQL's 3307..3399. 0 when
// none is free.
uint16_t ChooseFreePort(ServerId id, uint16_t held, const std::vector<ListenEndpoint>& wanted,
                        const std::vector<uint16_t>& configured,
                        const std::vector<PortListener>& listeners);

// The ports a server's configuration under appDir names anywhere, in any section or group:
// Apache's Listen and <VirtualHost> addresses, in httpd.conf and every file it includes; MySQL's
// port in the groups of the server and of its clients.
std::vector<uint16_t> ConfiguredPorts(ServerId id, const std::string& appDir);

// The files of the server's configuration under appDir with held written as port wherever the
// server reads it. Apache: every Listen of that port (its address kept), the <VirtualHost>
// addresses and ServerName/ServerAlias with ":held", in httpd.conf and every file it includes,
// in any section. MySQL's my.ini: port = held in every group the server or its clients read;
// where the server's groups name no port (3306 by default), port = port is added to [mysqld],
// and to [client] when that names none either. Each file gets a copy where Apache would not read
// it as configuration; the log's heading names the server and both ports. No files when nothing
// names the port.
ApplyPlan PlanPortMove(ServerId id, const std::string& appDir, uint16_t held, uint16_t port);

// "Перенести Apache на свободный порт N и запустить?"
std::string PortMoveQuestion(ServerId id, uint16_t port);

// The address of a page of the local site ("/", "/phpMyAdmin"), on the port Apache listens on
// for localhost: "http://localhost" + path while it listens on 80 there (or nowhere there),
// "http://localhost:N" + path otherwise.
std::string LocalSiteAddress(const std::vector<ListenEndpoint>& apacheListens,
                             std::string_view path);

}  // namespace tarn
