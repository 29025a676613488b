#include "support/temp_dir.h"

#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "core/win32_handle.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/posix_file.h"
#endif

namespace tarn::test {

namespace {

#ifdef _WIN32
std::string Native(const std::string& path) { return path; }
#else
std::string Native(const std::string& path) { return NativePath(path); }
#endif

}  // namespace

#ifdef _WIN32
bool DeleteTree(const std::string& dir) {
  bool ok = true;
  WIN32_FIND_DATAA found;
  // Ended before the folder is removed.
  if (const FindHandle search(FindFirstFileA((dir + "*").c_str(), &found)); search) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = dir + name;
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ok = DeleteTree(path + "\\") && ok;
      else
        ok = DeleteFileA(path.c_str()) && ok;
    } while (FindNextFileA(search.Get(), &found));
  }
  return RemoveDirectoryA(dir.c_str()) && ok;
}
#else
bool DeleteTree(const std::string& dir) {
  bool ok = true;
  if (const UniqueDir d(opendir(dir.c_str())); d) {
    while (dirent* e = readdir(d.Get())) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string path = dir + name;
      struct stat st;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        ok = DeleteTree(path + "/") && ok;
      else
        ok = unlink(path.c_str()) == 0 && ok;
    }
  }
  return rmdir(dir.c_str()) == 0 && ok;
}
#endif

TempDir::TempDir() {
#ifdef _WIN32
  char base[MAX_PATH];
  if (GetTempPathA(MAX_PATH, base) == 0) throw std::runtime_error("no temporary folder");
  for (unsigned n = GetCurrentProcessId() * 1000u + GetTickCount() % 1000u;; ++n) {
    dir_ = std::string(base) + "tarn-test-" + std::to_string(n) + "\\";
    if (CreateDirectoryA(dir_.c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + dir_);
  }
#else
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarn-test-XXXXXX";
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot create " + pattern);
  dir_ = pattern + "/";
#endif
}

TempDir::~TempDir() { DeleteTree(dir_); }

std::string TempDir::Path(const std::string& relative) const { return dir_ + relative; }

void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const std::string path = Native(Path(relative));
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

std::string TempDir::Read(const std::string& relative) const {
  const std::string path = Native(Path(relative));
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

bool TempDir::Exists(const std::string& relative) const {
  FILE* f = fopen(Native(Path(relative)).c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

void TempDir::MakeDir(const std::string& relative) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  if (!CreateDirectoryA(path.c_str(), nullptr)) throw std::runtime_error("cannot create " + path);
#else
  if (mkdir(path.c_str(), 0777) != 0) throw std::runtime_error("cannot create " + path);
#endif
}

void TempDir::MakeReadOnly(const std::string& relative) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  if (!SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY))
    throw std::runtime_error("cannot make read-only " + path);
#else
  if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot make read-only " + path);
#endif
}

void TempDir::Extend(const std::string& relative, long long size) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  const UniqueHandle f(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) throw std::runtime_error("cannot extend " + path);
  LARGE_INTEGER at;
  at.QuadPart = size;
  if (!SetFilePointerEx(f.Get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(f.Get())) throw std::runtime_error("cannot extend " + path);
#else
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot extend " + path);
#endif
}

void TempDir::SetWriteTime(const std::string& relative, long long seconds) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  const UniqueHandle f(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) throw std::runtime_error("cannot open " + path);
  // 100 ns steps since 1601.
  const unsigned long long ticks = (static_cast<unsigned long long>(seconds) + 11644473600ull) *
                                   10000000ull;
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  if (!SetFileTime(f.Get(), nullptr, nullptr, &time)) throw std::runtime_error("cannot set the time of " + path);
#else
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the time of " + path);
#endif
}

int TempDir::CountEntries() const {
  int count = 0;
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA((dir_ + "*").c_str(), &found));
  if (!search) return 0;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") ++count;
  } while (FindNextFileA(search.Get(), &found));
#else
  if (const UniqueDir d(opendir(dir_.c_str())); d) {
    while (dirent* e = readdir(d.Get())) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ++count;
    }
  }
#endif
  return count;
}

}  // namespace tarn::test
