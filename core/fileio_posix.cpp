/*
 * Tests, reads, replaces and removes files through POSIX calls, with callers' paths passed through
 * NativePath first. A failure carries the errno of the call that failed, saved before cleanup can
 * change it. Reading checks the size limit before the loop and again inside it. A replacement is
 * built in a temporary file beside the target and takes its name only by the final rename, so a
 * failure before that leaves the old contents.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/file_failure.h"
#include "core/fileio.h"
#include "core/posix_file.h"

namespace tarn {

namespace {

// write may take fewer bytes than asked, so each pass goes on from done; a call interrupted by a
// signal is repeated. On false, errno still holds the cause for ReplaceFileContents to report.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExecutablePath() {
  return TextOfGrowingBuffer([](char* buffer, size_t size) -> size_t {
    // readlink cuts without an error, so a length equal to size makes TextOfGrowingBuffer try
    // again with twice the room: 256, then 512.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, size);
    return n < 0 ? 0 : static_cast<size_t>(n);
  });
}

std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string SystemErrorText(uint32_t errorCode) {
  return TrimErrorText(std::strerror(static_cast<int>(errorCode)));
}

FileResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  const UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return Failure(errno);
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0) return Failure(errno);
  if (S_ISDIR(st.st_mode)) return Failure(EISDIR);
  if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) return Failure(EFBIG);
  bytes.reserve(static_cast<size_t>(st.st_size));  // no growth by doubling on the way
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd.Get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      bytes.clear();
      return Failure(error);
    }
    if (n == 0) break;
    bytes.append(buffer.data(), static_cast<size_t>(n));
    if (bytes.size() > kMaxFileBytes) {  // grew while being read
      bytes.clear();
      return Failure(EFBIG);
    }
  }
  return {};
}

FileResult ReplaceFileContents(const std::string& path, const std::string& bytes) {
  const std::string target = NativePath(path);
  mode_t mode = 0666;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Failure(EISDIR);
    // Root passes any permission check; a file without write bits is what Windows calls
    // read-only, and there the replacement fails.
    if ((st.st_mode & 0222) == 0) return Failure(EACCES);
    // The rename brings in a new file, which mkostemp makes with mode 0600, so the old permission
    // bits must be carried over.
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 a new file gets 0644.
    mode = 0666 & ~mask;
  }

  const auto slash = target.find_last_of('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The same folder keeps both names on one file system, without which rename fails.
  std::string temp = folder + "." + name + ".XXXXXX";
  UniqueFd fd(::mkostemp(&temp[0], O_CLOEXEC));
  if (!fd) return Failure(errno);

  int error = 0;
  // The first failing step ends the chain, so errno is its own. fsync comes before the rename, so
  // that the target's name does not pass to unwritten data.
  if (!WriteAll(fd.Get(), bytes) || ::fchmod(fd.Get(), mode) != 0 || ::fsync(fd.Get()) != 0)
    error = errno;
  // The result of close() counts: a delayed write error shows up there.
  if (::close(fd.Release()) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return Failure(error);
  }
  return {};
}

FileResult RemoveFile(const std::string& path) {
  if (::unlink(NativePath(path).c_str()) != 0) return Failure(errno);
  return {};
}

}  // namespace tarn
