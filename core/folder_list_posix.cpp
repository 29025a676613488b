/*
 * Reads the folder with readdir and asks stat about each name to learn which entries are folders.
 */
#include <dirent.h>
#include <sys/stat.h>

#include "core/folder_list.h"
#include "core/posix_file.h"

namespace tarn {

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> entries;
  const UniqueDir dir(::opendir(NativePath(folder).c_str()));
  if (!dir) return entries;
  while (const dirent* entry = ::readdir(dir.Get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // stat follows links, so a link to a folder gets the backslash and a dangling one is left out.
    if (::stat(NativePath(folder + name).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) name += '\\';
    entries.push_back(name);
  }
  return entries;
}

}  // namespace tarn
