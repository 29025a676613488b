#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "core/file_failure.h"
#include "core/log_tail.h"
#include "core/posix_file.h"
#include "core/rewritable_file.h"
#include "core/text.h"

namespace tarn {

namespace {

// Up to count bytes from offset; fewer where the file has shrunk meanwhile.
FileResult ReadAt(int fd, uint64_t offset, uint64_t count, std::string& bytes) {
  bytes.resize(static_cast<size_t>(count));
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, &bytes[done], count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure(errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return {};
}

}  // namespace

FileResult ReadFileEnds(const std::string& path, uint64_t headBytes, uint64_t maxBytes,
                        uint64_t notBefore, FileEnds& ends) {
  ends = FileEnds{};
  const UniqueFd file(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return Failure(errno);
  const int fd = file.Get();
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Failure(errno);
  if (!S_ISREG(info.st_mode)) return Failure(EISDIR);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  const uint64_t after = size - (notBefore <= size ? notBefore : 0);
  const uint64_t want = after < maxBytes ? after : maxBytes;
  ends.tailOffset = size - want;
  if (const FileResult r = ReadAt(fd, 0, headBytes < size ? headBytes : size, ends.head); !r)
    return r;
  return ReadAt(fd, ends.tailOffset, want, ends.tail);
}

std::optional<uint64_t> FileSizeOf(const std::string& path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

std::optional<uint64_t> FileWriteTime(const std::string& path) {
  struct stat info {};
  if (::stat(NativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_mtim.tv_sec) * 1000000000u +
         static_cast<uint64_t>(info.st_mtim.tv_nsec);
}

namespace {

class PosixRewritableFile : public RewritableFile {
 public:
  explicit PosixRewritableFile(UniqueFd fd) : fd_(std::move(fd)) {}
  std::optional<uint64_t> Size() override {
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
  }
  bool Read(uint64_t offset, uint64_t count, std::string& bytes) override {
    return ReadAt(fd_.Get(), offset, count, bytes).ok;
  }
  bool Write(uint64_t offset, const std::string& bytes) override {
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_.Get(), bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  bool Truncate(uint64_t size) override {
    return ::ftruncate(fd_.Get(), static_cast<off_t>(size)) == 0;
  }

 private:
  UniqueFd fd_;
};

}  // namespace

std::unique_ptr<RewritableFile> OpenRewritable(const std::string& path) {
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDWR | O_CLOEXEC));
  if (!fd) return nullptr;
  return std::make_unique<PosixRewritableFile>(std::move(fd));
}

std::optional<std::string> NewestFileEndingIn(const std::string& folder,
                                              const std::string& suffix) {
  const UniqueDir dir(::opendir(NativePath(folder).c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> newest;
  struct timespec newestTime {};
  while (const dirent* entry = ::readdir(dir.Get())) {
    const std::string name = entry->d_name;
    if (!EndsInNoCase(name, suffix)) continue;
    struct stat info {};
    if (::stat(NativePath(folder + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const struct timespec t = info.st_mtim;
    if (!newest || t.tv_sec > newestTime.tv_sec ||
        (t.tv_sec == newestTime.tv_sec && t.tv_nsec > newestTime.tv_nsec)) {
      newest = folder + name;
      newestTime = t;
    }
  }
  return newest;
}

}  // namespace tarn
