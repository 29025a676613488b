/*
 * Picks the name of a table entry from what the path readers or a snapshot supply;
 * SnapshotProcessName passes on to NtProcessName only the entries whose path matters.
 */
#include "core/process_table.h"

#include "core/text.h"

namespace tarn {

std::string NtProcessName(uint32_t id, ProcessNames names, const ProcessPathReader& imagePath,
                          const ProcessPathReader& modulePath) {
  // Never opened: the idle process cannot be.
  if (id == 0) return "System Idle Process";
  std::optional<std::string> path;
  if (imagePath) path = imagePath(id);
  // An empty string from imagePath still counts as an answer; only nullopt leads on to modulePath.
  if (!path && modulePath) path = modulePath(id);
  if (!path) return "UNKNOWN";
  return names == ProcessNames::FullPath ? *path : ExtractExeName(*path);
}

bool IsOneOf(const std::string& exeFile, const std::vector<std::string>& exeNames) {
  for (const std::string& name : exeNames)
    if (SamePath(exeFile, name)) return true;
  return false;
}

std::string SnapshotProcessName(uint32_t id, const std::string& exeFile,
                                const std::vector<std::string>& exeNames, ProcessNames names,
                                const ProcessPathReader& imagePath,
                                const ProcessPathReader& modulePath) {
  // Snapshots list id 0 as "[System Process]"; this branch gives it the same fixed name as in a
  // whole table.
  if (id == 0 || IsOneOf(exeFile, exeNames))
    return NtProcessName(id, names, imagePath, modulePath);
  return ExtractExeName(exeFile);
}

}  // namespace tarn
