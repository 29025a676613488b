// The machine's listening TCP sockets with their owners, from the IP helper library.
#pragma once
#include <windows.h>

#include <vector>

#include "core/ports.h"
#include "core/system_library_win32.h"

namespace tarn {

using GetExtendedTcpTableFn = DWORD(WINAPI*)(PVOID, PDWORD, BOOL, ULONG, int, ULONG);

// The IP helper library is loaded from the system folder once, when this object is made, and
// bound by name so that the programs need neither its headers nor its import.
class TcpTable {
 public:
  TcpTable();
  TcpTable(const TcpTable&) = delete;
  TcpTable& operator=(const TcpTable&) = delete;

  // IPv4 and IPv6 listeners; empty where the system cannot tell (no IP helper, or a failure).
  std::vector<PortListener> Listeners() const;

 private:
  SystemLibrary ipHelper_;
  GetExtendedTcpTableFn query_;
};

}  // namespace tarn
