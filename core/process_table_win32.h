// The machine's running processes on Win32: a fresh table on each call, and termination by id.
#pragma once
#include <cstdint>

#include "core/process_table.h"

namespace tarn {

// Which enumeration GetProcessList uses. Automatic picks by the platform family; the others
// let tests force a path that the running system would not pick.
enum class ProcessListMode { Automatic, ToolHelp, PsapiOnly };

void GetProcessList(ProcessNames names, TLpModuleInfoArray& table,
                    ProcessListMode mode = ProcessListMode::Automatic);
// 0 when the process was terminated, otherwise the system error code of the failing step.
int32_t KillProcess(int32_t ProcessID);

}  // namespace tarn
