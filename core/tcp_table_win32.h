// The machine's listening TCP sockets with their owners, from the IP helper library.
#pragma once
#include <vector>

#include "core/ports.h"

namespace tarn {

// IPv4 and IPv6 listeners; empty where the system cannot tell (no IP helper, or a failure).
std::vector<PortListener> TcpListeners();

}  // namespace tarn
