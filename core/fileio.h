// Whole-file reads and all-or-nothing replacement of a file's contents. Paths are ANSI byte
// strings as Windows takes them (backslashes, drive letters).
#pragma once
#include <cstdint>
#include <string>

namespace tarn {

struct FileResult {
  bool ok = true;
  uint32_t errorCode = 0;  // GetLastError() on Windows, errno natively
  std::string message;     // the system's description, without trailing full stops and blanks

  explicit operator bool() const { return ok; }
};

// Bigger files are refused rather than read: nothing this system reads comes near it, and a
// 32-bit process must not exhaust its address space on a stray file.
constexpr uint64_t kMaxFileBytes = 64u * 1024u * 1024u;

bool FileExists(const std::string& path);  // a file, not a folder
bool DirectoryExists(const std::string& path);

FileResult ReadWholeFile(const std::string& path, std::string& bytes);

// Writes bytes to a new file in the same folder and puts it in the original's place only once it
// is complete, so a failure leaves the original byte for byte as it was. A read-only target
// fails, also when the process could write it regardless (root natively).
FileResult ReplaceFileContents(const std::string& path, const std::string& bytes);

// The system's text for an error code, trimmed as FileResult::message is.
std::string SystemErrorText(uint32_t errorCode);

// Without trailing full stops and white space: the texts are embedded in sentences of our own.
std::string TrimErrorText(std::string text);

}  // namespace tarn
