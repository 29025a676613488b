#include <windows.h>

#include "core/event_log.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

bool AppendToFile(const std::string& path, const std::string& bytes) {
  // Append access alone: every write lands at the end, whoever else writes or cuts the file.
  UniqueHandle file(CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD wrote = 0;
  return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
         wrote == bytes.size();
}

}  // namespace tarn
