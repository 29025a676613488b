#include "core/tcp_table_win32.h"

#include <windows.h>

#include <cstring>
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

using GetExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, int, ULONG);

// The port sits in the low word in network byte order.
uint16_t PortOf(DWORD raw) {
  return static_cast<uint16_t>(((raw & 0xFF) << 8) | ((raw >> 8) & 0xFF));
}

template <typename Row>
void AddListeners(GetExtendedTcpTableFn query, ULONG family, std::vector<PortListener>& out) {
  std::vector<unsigned char> buffer(16 * 1024);
  // The table may grow between the size query and the read: try again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD rc = query(buffer.data(), &size, FALSE, family, kOwnerPidListener, 0);
    if (rc == ERROR_INSUFFICIENT_BUFFER) {
      buffer.resize(size + 1024);
      continue;
    }
    if (rc != NO_ERROR || size < sizeof(DWORD)) return;
    DWORD count = 0;
    memcpy(&count, buffer.data(), sizeof count);
    // Rows follow the count, aligned as their DWORDs need.
    const size_t first = sizeof(DWORD);
    const size_t room = (size - first) / sizeof(Row);
    if (count > room) count = static_cast<DWORD>(room);
    for (DWORD i = 0; i < count; ++i) {
      Row row;
      memcpy(&row, buffer.data() + first + i * sizeof(Row), sizeof row);
      out.push_back({PortOf(row.localPort), row.owningPid});
    }
    return;
  }
}

}  // namespace

std::vector<PortListener> TcpListeners() {
  std::vector<PortListener> listeners;
  // Loaded on demand and kept: the pointer is used again at every start.
  HMODULE dll = LoadLibraryA("iphlpapi.dll");
  if (!dll) return listeners;
  const auto query = reinterpret_cast<GetExtendedTcpTableFn>(
      reinterpret_cast<void*>(GetProcAddress(dll, "GetExtendedTcpTable")));
  if (!query) return listeners;
  AddListeners<Row4>(query, kAfInet, listeners);
  AddListeners<Row6>(query, kAfInet6, listeners);
  return listeners;
}

}  // namespace tarn
