// The machine's running processes: a fresh table on each call, and termination by id.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

struct TLpModuleInfo {
  uint32_t ProcessID = 0;
  std::string FileName;  // full path, or "System Idle Process", "System", "UNKNOWN"
};
using TLpModuleInfoArray = std::vector<TLpModuleInfo>;

// Reads the executable path of a process by its id; nothing when that way fails.
using ProcessPathReader = std::function<std::optional<std::string>(uint32_t)>;

// FileName of one process of an NT-family table. Ids 0 and 8 get their fixed names and no
// reader is asked; any other id asks imagePath, then modulePath only when the first gave
// nothing; "UNKNOWN" when both fail. An empty reader counts as failing.
std::string NtProcessName(uint32_t id, bool FullPath, const ProcessPathReader& imagePath,
                          const ProcessPathReader& modulePath);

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
