/*
 * Makes a scratch folder in the constructor, keeps its name in dir_ and removes the whole tree in
 * the destructor. The file methods join a relative name to dir_ with Path, pass it through Native
 * and hand it to the C library or the system. Their failures throw std::runtime_error, except that
 * Exists and CountEntries answer through their result. dir_ must end in a separator, because Path,
 * CountEntries and DeleteTree append names to it without adding one. Where the systems differ,
 * _WIN32 picks the body.
 */
#include "support/temp_dir.h"

#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "core/wide_win32.h"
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

// Binary, for reading or for writing anew. The C library's narrow fopen takes an ANSI path on
// Windows; ours are UTF-8.
FILE* OpenFile(const std::string& path, bool write) {
  return _wfopen(Wide(path).c_str(), write ? L"wb" : L"rb");
}
#else
// Path leaves the backslashes of its relative part alone, so its result must pass through here
// before it reaches a POSIX call.
std::string Native(const std::string& path) { return NativePath(path); }

FILE* OpenFile(const std::string& path, bool write) {
  return fopen(path.c_str(), write ? "wb" : "rb");
}
#endif

}  // namespace

#ifdef _WIN32
// The recursive call and the delete stand before "&& ok" so that they still run after an earlier
// failure: one locked file makes the result false, but its neighbours are still deleted. A missing
// folder gives false too, as RemoveDirectoryW fails on it.
bool DeleteTree(const std::string& dir) {
  bool ok = true;
  WIN32_FIND_DATAW found;
  // Ended before the folder is removed.
  if (const FindHandle search(FindFirstFileW(Wide(dir + "*").c_str(), &found)); search) {
    do {
      const std::string name = Utf8(found.cFileName);
      if (name == "." || name == "..") continue;
      const std::string path = dir + name;
      // DeleteFileW refuses a read-only file, so the attribute is cleared first.
      SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        ok = DeleteTree(path + "\\") && ok;
      else
        ok = DeleteFileW(Wide(path).c_str()) && ok;
    } while (FindNextFileW(search.Get(), &found));
  }
  return RemoveDirectoryW(Wide(dir).c_str()) && ok;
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
      // lstat does not follow links, so a link to a folder is unlinked itself and the tree it
      // points to stays untouched.
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        ok = DeleteTree(path + "/") && ok;
      else
        ok = unlink(path.c_str()) == 0 && ok;
    }
  }
  // rmdir takes only an empty folder, so it has to come after the loop.
  return rmdir(dir.c_str()) == 0 && ok;
}
#endif

TempDir::TempDir() {
#ifdef _WIN32
  wchar_t base[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, base);
  // A result above MAX_PATH is the size the call would need, not a length it wrote.
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  // Process id and clock make a clash between test runs unlikely: id 4321 and tick count 987654
  // give 4321654. If that folder exists, the next number is tried; any other error ends the
  // search.
  for (unsigned n = GetCurrentProcessId() * 1000u + GetTickCount() % 1000u;; ++n) {
    dir_ = Utf8(std::wstring_view(base, length)) + "tarn-test-" + std::to_string(n) + "\\";
    if (CreateDirectoryW(Wide(dir_).c_str(), nullptr)) break;
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + dir_);
  }
#else
  const char* tmp = getenv("TMPDIR");
  // An unset and an empty TMPDIR both lead to /tmp.
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarn-test-XXXXXX";
  // mkdtemp overwrites the X's in place and creates the folder in the same step, so pattern holds
  // the real name afterwards.
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot create " + pattern);
  dir_ = pattern + "/";
#endif
}

// The result is dropped: a folder that cannot be fully deleted does not fail the test.
TempDir::~TempDir() { DeleteTree(dir_); }

std::string TempDir::Path(const std::string& relative) const { return dir_ + relative; }

// Replaces an existing file. The folder it goes into must exist already.
void TempDir::Write(const std::string& relative, const std::string& bytes) const {
  const std::string path = Native(Path(relative));
  FILE* f = OpenFile(path, true);
  if (!f) throw std::runtime_error("cannot write " + path);
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose is called first so that the file is closed even after a short write; it also flushes,
  // so a full disk may only show here.
  if (fclose(f) != 0 || !ok) throw std::runtime_error("cannot write " + path);
}

std::string TempDir::Read(const std::string& relative) const {
  const std::string path = Native(Path(relative));
  FILE* f = OpenFile(path, false);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::string bytes;
  char buffer[4096];
  // A file of 10000 bytes arrives as 4096, 4096 and 1808; the next fread returns 0 and ends the
  // loop.
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  return bytes;
}

bool TempDir::Exists(const std::string& relative) const {
  FILE* f = OpenFile(Native(Path(relative)), false);
  if (f) fclose(f);
  return f != nullptr;
}

// Makes one level only: the parent must exist, and a folder that is already there throws.
void TempDir::MakeDir(const std::string& relative) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  if (!CreateDirectoryW(Wide(path).c_str(), nullptr))
    throw std::runtime_error("cannot create " + path);
#else
  if (mkdir(path.c_str(), 0777) != 0) throw std::runtime_error("cannot create " + path);
#endif
}

void TempDir::MakeReadOnly(const std::string& relative) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  if (!SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY))
    throw std::runtime_error("cannot make read-only " + path);
#else
  if (chmod(path.c_str(), 0444) != 0) throw std::runtime_error("cannot make read-only " + path);
#endif
}

void TempDir::Extend(const std::string& relative, long long size) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  const UniqueHandle f(CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) throw std::runtime_error("cannot extend " + path);
  LARGE_INTEGER at;
  at.QuadPart = size;
  // SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved first.
  if (!SetFilePointerEx(f.Get(), at, nullptr, FILE_BEGIN) || !SetEndOfFile(f.Get())) throw std::runtime_error("cannot extend " + path);
#else
  if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot extend " + path);
#endif
}

void TempDir::SetWriteTime(const std::string& relative, long long seconds) const {
  const std::string path = Native(Path(relative));
#ifdef _WIN32
  // FILE_WRITE_ATTRIBUTES is enough to set times and, unlike GENERIC_WRITE, is also granted on a
  // read-only file.
  const UniqueHandle f(CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) throw std::runtime_error("cannot open " + path);
  // 100 ns steps since 1601.
  const unsigned long long ticks = (static_cast<unsigned long long>(seconds) + 11644473600ull) *
                                   10000000ull;
  // FILETIME wants the 64-bit count in two halves: second 0 gives 116444736000000000, split into
  // high 27111902 and low 3577643008.
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  // The two null pointers leave the creation and access times as they are.
  if (!SetFileTime(f.Get(), nullptr, nullptr, &time)) throw std::runtime_error("cannot set the time of " + path);
#else
  struct timespec times[2];
  // The first entry is the access time and the second the write time; both get the same value.
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    throw std::runtime_error("cannot set the time of " + path);
#endif
}

int TempDir::CountEntries() const {
  int count = 0;
#ifdef _WIN32
  WIN32_FIND_DATAW found;
  const FindHandle search(FindFirstFileW(Wide(dir_ + "*").c_str(), &found));
  // A folder that cannot be listed counts as empty, here as in the POSIX branch.
  if (!search) return 0;
  do {
    const std::wstring_view name = found.cFileName;
    if (name != L"." && name != L"..") ++count;
  } while (FindNextFileW(search.Get(), &found));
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
