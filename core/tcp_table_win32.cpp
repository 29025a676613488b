#include "core/tcp_table_win32.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace tarn {

namespace {

// The rows of GetExtendedTcpTable with TCP_TABLE_OWNER_PID_LISTENER, as tcpmib.h lays them out;
// declared here so that the program needs neither the IP helper's headers nor its import.
struct Row4 {
  DWORD state, localAddr, localPort, remoteAddr, remotePort, owningPid;
};
struct Row6 {
  UCHAR localAddr[16];
  DWORD localScopeId, localPort;
  UCHAR remoteAddr[16];
  DWORD remoteScopeId, remotePort, state, owningPid;
};
constexpr ULONG kAfInet = 2;
constexpr ULONG kAfInet6 = 23;
constexpr int kOwnerPidListener = 3;  // TCP_TABLE_OWNER_PID_LISTENER

// The port sits in the low word in network byte order.
uint16_t PortOf(DWORD raw) {
  return static_cast<uint16_t>(((raw & 0xFF) << 8) | ((raw >> 8) & 0xFF));
}

// Where a row keeps what a listener is made of.
struct RowLayout {
  ULONG family;        // AF_INET or AF_INET6
  size_t size;
  size_t addressAt;    // the local address, in network order: 4 or 16 bytes
  size_t portAt;
  size_t pidAt;
};

void AddListeners(GetExtendedTcpTableFn query, const RowLayout& layout,
                  std::vector<PortListener>& out) {
  const ULONG family = layout.family;
  const size_t rowSize = layout.size;
  // A string for a buffer: its resizing is in the program already.
  std::string buffer(16 * 1024, '\0');
  // The table may grow between the size query and the read: try again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD rc = query(&buffer[0], &size, FALSE, family, kOwnerPidListener, 0);
    if (rc == ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(size + 1024);
      continue;
    }
    if (rc != NO_ERROR || size < sizeof(DWORD)) return;
    DWORD count = 0;
    memcpy(&count, buffer.data(), sizeof count);
    // Rows follow the count, aligned as their DWORDs need.
    const size_t first = sizeof(DWORD);
    const size_t room = (size - first) / rowSize;
    if (count > room) count = static_cast<DWORD>(room);
    for (DWORD i = 0; i < count; ++i) {
      const char* row = buffer.data() + first + i * rowSize;
      DWORD port = 0, pid = 0;
      memcpy(&port, row + layout.portAt, sizeof port);
      memcpy(&pid, row + layout.pidAt, sizeof pid);
      PortListener listener{PortOf(port), pid, {}};
      listener.address.family = family == kAfInet ? IpFamily::V4 : IpFamily::V6;
      memcpy(listener.address.bytes.data(), row + layout.addressAt, family == kAfInet ? 4 : 16);
      out.push_back(listener);
    }
    return;
  }
}

}  // namespace

TcpTable::TcpTable()
    : ipHelper_("iphlpapi.dll"),
      query_(ipHelper_.Bind<GetExtendedTcpTableFn>("GetExtendedTcpTable")) {}

std::vector<PortListener> TcpTable::Listeners() const {
  std::vector<PortListener> listeners;
  if (!query_) return listeners;
  AddListeners(query_,
               {kAfInet, sizeof(Row4), offsetof(Row4, localAddr), offsetof(Row4, localPort),
                offsetof(Row4, owningPid)},
               listeners);
  AddListeners(query_,
               {kAfInet6, sizeof(Row6), offsetof(Row6, localAddr), offsetof(Row6, localPort),
                offsetof(Row6, owningPid)},
               listeners);
  return listeners;
}

}  // namespace tarn
