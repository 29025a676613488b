/*
 * Appends bytes in one write call, which O_APPEND puts at the file's end even after another writer
 * has grown it.
 */
#include <fcntl.h>
#include <unistd.h>

#include "core/event_log.h"
#include "core/posix_file.h"

namespace tarn {

bool AppendToFile(const std::string& path, const std::string& bytes) {
  UniqueFd fd(::open(NativePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (!fd) return false;
  return ::write(fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

}  // namespace tarn
