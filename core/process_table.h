// The process table: one running process per entry, and how an entry is named. Taking the
// table is in core/process_table_win32.h.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

struct TLpModuleInfo {
  uint32_t ProcessID = 0;
  std::string FileName;  // full path or file name, or "System Idle Process", "UNKNOWN"
};
using TLpModuleInfoArray = std::vector<TLpModuleInfo>;

// Reads the executable path of a process by its id; nothing when that way fails.
using ProcessPathReader = std::function<std::optional<std::string>(uint32_t)>;

// What an entry's FileName holds for a process whose path was read.
enum class ProcessNames {
  FullPath,  // the whole path of the executable
  ExeName,   // only its file name (ExtractExeName)
};

// FileName of one process of a table. Id 0 (the idle process) gets its fixed name and no reader
// is asked; any other id asks imagePath, then modulePath only when the first gave nothing;
// "UNKNOWN" when both fail. An empty reader counts as failing.
std::string NtProcessName(uint32_t id, ProcessNames names, const ProcessPathReader& imagePath,
                          const ProcessPathReader& modulePath);

// Whether exeFile is one of exeNames, letters A..Z folded.
bool IsOneOf(const std::string& exeFile, const std::vector<std::string>& exeNames);

// FileName of one entry of a table taken from a process snapshot, whose entries give each
// process's id and image file name. Only a process whose file name is one of exeNames can be a
// server, so only such a process is named by NtProcessName (its path read, or "UNKNOWN"); id 0
// keeps its fixed name; every other process keeps its file name, which holds no backslash and
// so never equals a server's path.
std::string SnapshotProcessName(uint32_t id, const std::string& exeFile,
                                const std::vector<std::string>& exeNames, ProcessNames names,
                                const ProcessPathReader& imagePath,
                                const ProcessPathReader& modulePath);

}  // namespace tarn
