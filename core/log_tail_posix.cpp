#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/log_tail.h"
#include "core/text.h"

namespace tarn {

namespace {

// Windows paths of the callers, with a backslash taken as the folder separator (as fileio does).
std::string Native(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

FileResult Failure(int error) {
  FileResult r;
  r.ok = false;
  r.errorCode = static_cast<uint32_t>(error);
  r.message = SystemErrorText(r.errorCode);
  return r;
}

bool EndsInNoCase(const std::string& name, const std::string& suffix) {
  return name.size() > suffix.size() &&
         SamePath(std::string_view(name).substr(name.size() - suffix.size()), suffix);
}

}  // namespace

FileResult ReadFileTail(const std::string& path, uint64_t maxBytes, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(Native(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Failure(errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure(errno);
  if (!S_ISREG(info.st_mode)) return Failure(EISDIR);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const uint64_t want = size < maxBytes ? size : maxBytes;
  bytes.resize(static_cast<size_t>(want));
  size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(fd, &bytes[done], want - done,
                              static_cast<off_t>(size - want + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return {};
}

std::optional<std::string> NewestFileEndingIn(const std::string& folder,
                                              const std::string& suffix) {
  DIR* dir = ::opendir(Native(folder).c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> newest;
  struct timespec newestTime {};
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!EndsInNoCase(name, suffix)) continue;
    struct stat info {};
    if (::stat(Native(folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const struct timespec t = info.st_mtim;
    if (!newest || t.tv_sec > newestTime.tv_sec ||
        (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec)) {
      newest = folder + name;
      newestTime = t;
    }
  }
  ::closedir(dir);
  return newest;
}

}  // namespace tarn
