#include <dirent.h>
#include <sys/stat.h>

#include "core/folder_list.h"
#include "core/posix_file.h"

namespace tarn {

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const UniqueDir dir(::opendir(NativePath(folder).c_str()));
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.Get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::stat(NativePath(folder + name).c_str(), &info) != 0) continue;
    entries.push_back({name, S_ISDIR(info.st_mode)});
  }
  return entries;
}

}  // namespace tarn
