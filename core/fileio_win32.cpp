#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "core/fileio.h"
#include "core/fileio_win32.h"
#include "core/file_failure.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace tarn {

namespace {

// A virus scanner or an editor that holds the file open without delete sharing lets go within
// moments; until then the replacement fails with one of these.
constexpr int kReplaceAttempts = 10;
constexpr DWORD kReplacePauseMs = 200;

bool HeldByAnother(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
         error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}

// The result of CloseHandle counts: a delayed write error shows up there.
bool Close(UniqueHandle& handle) { return CloseHandle(handle.Release()) != 0; }

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExecutablePath() {
  return Utf8(TextOfGrowingBuffer<wchar_t>([](wchar_t* buffer, size_t size) {
    return static_cast<size_t>(GetModuleFileNameW(nullptr, buffer, static_cast<DWORD>(size)));
  }));
}

std::string ExecutableFolder() { return ExtractFileDir(ExecutablePath()); }

std::string SystemErrorText(uint32_t errorCode) {
  wchar_t buffer[1024];
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, errorCode, 0, buffer, ARRAYSIZE(buffer), nullptr);
  if (n == 0) return "System error " + std::to_string(errorCode);
  return TrimErrorText(Utf8(std::wstring_view(buffer, n)));
}

FileResult ReadWholeFile(const std::string& path, std::string& bytes) {
  bytes.clear();
  UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return Failure(GetLastError());
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file.Get(), &size)) return Failure(GetLastError());
  if (static_cast<uint64_t>(size.QuadPart) > kMaxFileBytes) return Failure(ERROR_FILE_TOO_LARGE);
  bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD got = 0;
    if (!ReadFile(file.Get(), &bytes[done], static_cast<DWORD>(bytes.size() - done), &got,
                  nullptr)) {
      const DWORD error = GetLastError();
      bytes.clear();
      return Failure(error);
    }
    if (got == 0) break;  // shrank while being read
    done += got;
  }
  bytes.resize(done);
  return {};
}

FileResult ReplaceFileContents(const std::string& path, const std::string& bytes) {
  return ReplaceFileContentsThrough(path, bytes, ReplaceFileW);
}

namespace {

// A new empty file in the folder (ending in a separator), named as GetTempFileName names its
// files ("trnXXXX.tmp"), which takes no folder deeper than MAX_PATH less 14 characters. 0, or the
// error that stopped it.
DWORD NewTemporaryFile(const std::wstring& folder, std::wstring& path) {
  const DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 8);
  for (DWORD attempt = 0; attempt < 0x10000; ++attempt) {
    // Written out by hand: a wide printf would bring the C library's whole formatter along.
    const unsigned number = (seed + attempt) & 0xFFFF;
    std::wstring name = L"trn0000.tmp";
    for (int digit = 0; digit < 4; ++digit)
      name[6 - digit] = L"0123456789ABCDEF"[(number >> (4 * digit)) & 0xF];
    path = folder + name;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) return 0;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

}  // namespace

FileResult ReplaceFileContentsThrough(const std::string& path, const std::string& bytes,
                                      ReplaceFileWFn replace) {
  const std::wstring target = Wide(path);
  const DWORD attributes = GetFileAttributesW(target.c_str());
  // Windows refuses to replace a read-only file by itself; Wine 8 replaces it, so ask first.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
    return Failure(ERROR_ACCESS_DENIED);

  const auto sep = path.find_last_of("\\/:");
  const std::string folder = sep == std::string::npos ? std::string(".\\") : path.substr(0, sep + 1);
  std::wstring temp;
  if (const DWORD made = NewTemporaryFile(Wide(folder), temp); made != 0) return Failure(made);
  // The original's name while it is being replaced: the temporary file's with another
  // extension, free for as long as the temporary file exists.
  const std::wstring backup = temp.substr(0, temp.size() - 4) + L".bak";

  DWORD error = 0;
  {
    UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file || !WriteAll(file.Get(), bytes) || !FlushFileBuffers(file.Get()))
      error = GetLastError();
    if (file && !Close(file) && error == 0) error = GetLastError();
  }
  // An existing file is replaced in place, so that it keeps its attributes and its security
  // rather than taking the temporary file's; ReplaceFileW leaves it whole when it fails, but
  // for the two failures handled below.
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  for (int attempt = 1; error == 0; ++attempt) {
    const BOOL done = exists ? replace(target.c_str(), temp.c_str(), backup.c_str(),
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                             : MoveFileExW(temp.c_str(), target.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (done) break;
    error = GetLastError();
    if (attempt == kReplaceAttempts || !HeldByAnother(error)) break;
    error = 0;
    Sleep(kReplacePauseMs);
  }
  // Two failures leave the file under no name of its own: the original already moved away
  // and the new text only in the temporary file (1176), or the original only under the backup
  // name (1177). Either is put back in place, so that the file exists with its new or its old
  // text; the failure is reported all the same.
  if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
    const bool newText = error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
    const std::wstring& first = newText ? temp : backup;
    const std::wstring& second = newText ? backup : temp;
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !MoveFileExW(first.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
      MoveFileExW(second.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
  }
  // Wine's ReplaceFileW, and the recovery above, give the file the temporary file's attributes:
  // the original's hidden, system and not-indexed marks are put back. The archive mark is left
  // as it is: a changed file is one to back up.
  constexpr DWORD kKept =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  constexpr DWORD kSettable = kKept | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_OFFLINE |
                              FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_TEMPORARY;
  const DWORD now = GetFileAttributesW(target.c_str());
  if (exists && now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (attributes & kKept)) {
    const DWORD wanted = (now & kSettable & ~kKept) | (attributes & kKept);
    SetFileAttributesW(target.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
  }
  // After a success the temporary file has become the file, and its name may already be
  // another writer's. Otherwise the leftovers go unless the file is missing, where one of them
  // is all there is of it.
  const bool lost = exists && now == INVALID_FILE_ATTRIBUTES;
  if (error != 0 && !lost) DeleteFileW(temp.c_str());
  if (!lost) DeleteFileW(backup.c_str());
  if (error != 0) return Failure(error);
  return {};
}

FileResult RemoveFile(const std::string& path) {
  if (!DeleteFileW(Wide(path).c_str())) return Failure(GetLastError());
  return {};
}

}  // namespace tarn
