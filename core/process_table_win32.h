// The machine's running processes on Win32: a fresh table on each call, and termination by id.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/process_table.h"

namespace tarn {

// Which enumeration the whole table comes from. Automatic picks by the platform family (on NT
// every process is opened for its path); the others let tests force a path that the running
// system would not pick.
enum class ProcessListMode { Automatic, ToolHelp, PsapiOnly };

// Every process with its path read.
void GetProcessList(ProcessNames names, TLpModuleInfoArray& table,
                    ProcessListMode mode = ProcessListMode::Automatic);

// The table the panel polls: one process snapshot, with the path read only for processes whose
// image file name is one of exeNames (A..Z folded); every other entry keeps its file name (see
// SnapshotProcessName). Where no snapshot can be taken on NT, every process is opened instead.
void GetProcessList(ProcessNames names, TLpModuleInfoArray& table,
                    const std::vector<std::string>& exeNames);
// 0 when the process was terminated, otherwise the system error code of the failing step.
int32_t KillProcess(int32_t ProcessID);

}  // namespace tarn
