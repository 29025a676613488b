#include <windows.h>

#include <memory>
#include <utility>

#include "core/file_failure.h"
#include "core/log_tail.h"
#include "core/rewritable_file.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

// Up to count bytes from offset; fewer where the file has shrunk meanwhile.
FileResult ReadAt(HANDLE file, uint64_t offset, uint64_t count, std::string& bytes) {
  LARGE_INTEGER from{};
  from.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, from, nullptr, FILE_BEGIN)) return Failure(GetLastError());
  bytes.resize(static_cast<size_t>(count));
  size_t done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!ReadFile(file, &bytes[done], static_cast<DWORD>(count - done), &got, nullptr))
      return Failure(GetLastError());
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return {};
}

}  // namespace

FileResult ReadFileEnds(const std::string& path, uint64_t headBytes, uint64_t maxBytes,
                        uint64_t notBefore, FileEnds& ends) {
  ends = FileEnds{};
  // The server may be writing its log right now: share everything.
  UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failure(GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return Failure(GetLastError());
  const uint64_t total = static_cast<uint64_t>(size.QuadPart);
  const uint64_t after = total - (notBefore <= total ? notBefore : 0);
  const uint64_t want = after < maxBytes ? after : maxBytes;
  ends.tailOffset = total - want;
  if (const FileResult r = ReadAt(file.Get(), 0, headBytes < total ? headBytes : total, ends.head);
      !r)
    return r;
  return ReadAt(file.Get(), ends.tailOffset, want, ends.tail);
}

std::optional<uint64_t> FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::optional<uint64_t> FileWriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return std::nullopt;
  return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
         data.ftLastWriteTime.dwLowDateTime;
}

namespace {

class Win32RewritableFile : public RewritableFile {
 public:
  explicit Win32RewritableFile(UniqueHandle file) : file_(std::move(file)) {}
  std::optional<uint64_t> Size() override {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file_.Get(), &size)) return std::nullopt;
    return static_cast<uint64_t>(size.QuadPart);
  }
  bool Read(uint64_t offset, uint64_t count, std::string& bytes) override {
    return ReadAt(file_.Get(), offset, count, bytes).ok;
  }
  bool Write(uint64_t offset, const std::string& bytes) override {
    if (!MoveTo(offset)) return false;
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD wrote = 0;
      if (!WriteFile(file_.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done),
                     &wrote, nullptr) ||
          wrote == 0)
        return false;
      done += wrote;
    }
    return true;
  }
  bool Truncate(uint64_t size) override { return MoveTo(size) && SetEndOfFile(file_.Get()); }

 private:
  bool MoveTo(uint64_t offset) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(file_.Get(), at, nullptr, FILE_BEGIN);
  }
  UniqueHandle file_;
};

}  // namespace

std::unique_ptr<RewritableFile> OpenRewritable(const std::string& path) {
  // The server holds the file open to append to it.
  UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return nullptr;
  return std::make_unique<Win32RewritableFile>(std::move(file));
}

std::optional<std::string> NewestFileEndingIn(const std::string& folder,
                                              const std::string& suffix) {
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(Wide(folder + "*").c_str(), &found));
  if (!search) return std::nullopt;
  std::optional<std::string> newest;
  FILETIME newestTime{};
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::string name = Utf8(found.cFileName);
    if (!EndsInNoCase(name, suffix)) continue;
    if (!newest || CompareFileTime(&found.ftLastWriteTime, &newestTime) > 0) {
      newest = folder + name;
      newestTime = found.ftLastWriteTime;
    }
  } while (FindNextFileW(search.Get(), &found));
  return newest;
}

}  // namespace tarn
