#include <windows.h>

#include "core/folder_list.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

std::vector<FolderEntry> FolderEntries(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAW found{};
  const FindHandle search(FindFirstFileW(Wide(folder + "*").c_str(), &found));
  if (!search) return entries;
  do {
    const std::string name = Utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (FindNextFileW(search.Get(), &found));
  return entries;
}

}  // namespace tarn
