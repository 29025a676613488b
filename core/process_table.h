// The machine's running processes: a fresh table on each call, and termination by id.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct TLpModuleInfo {
  uint32_t ProcessID = 0;
  std::string FileName;  // full path, or "System Idle Process", "System", "UNKNOWN"
};
using TLpModuleInfoArray = std::vector<TLpModuleInfo>;

#ifdef _WIN32
// Which enumeration GetProcessList uses. Automatic picks by the platform family; the others
// let tests force a path that the running system would not pick.
enum class ProcessListMode { Automatic, ToolHelp, PsapiOnly };

void GetProcessList(bool FullPath, TLpModuleInfoArray& table,
                    ProcessListMode mode = ProcessListMode::Automatic);
// 0 when the process was terminated, otherwise the system error code of the failing step.
int32_t KillProcess(int32_t ProcessID);
#endif

}  // namespace tarn
