/*
 * Lists the folder through a FindFirstFileW search and turns each wide name into UTF-8.
 */
#include <windows.h>

#include "core/folder_list.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> entries;
  WIN32_FIND_DATAW found{};
  std::string pattern = folder;
  pattern += '*';
  const FindHandle search(FindFirstFileW(Wide(pattern).c_str(), &found));
  if (!search) return entries;
  // The first call has already filled found, so the body runs before FindNextFileW; continue still
  // evaluates that condition, so skipping "." moves on.
  do {
    const wchar_t* name = found.cFileName;
    if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) continue;
    entries.push_back(Utf8(name));
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) entries.back() += '\\';
  } while (FindNextFileW(search.Get(), &found));
  return entries;
}

}  // namespace tarn
