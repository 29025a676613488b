// Whole-file reads and all-or-nothing replacement of a file's contents. Paths are UTF-8 text in
// the form Windows takes them (backslashes, drive letters); the Windows side hands them to the
// wide functions, so that any name the file system allows can be reached.
#pragma once
#include <cstddef>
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
// 32-bit process must not exhaust its address space on a stray file. A rewrite holds about two
// to three times the file's size at its peak (bench_rewrite_memory measures it).
constexpr uint64_t kMaxFileBytes = 64u * 1024u * 1024u;

// The full path of the running executable, whatever its length; empty when the system cannot
// tell.
std::string ExecutablePath();
// Its folder (AppDir), ending in its separator; empty when the system cannot tell.
std::string ExecutableFolder();

// Asks fill(Char* buffer, size_t size) for a text with buffers of growing size until it fits.
// fill returns the length it wrote, the buffer's size when the text was cut (as
// GetModuleFileNameW and readlink do), or 0 on failure. Empty on failure or beyond 64 Ki
// characters. Char is wchar_t for the Windows functions, char for readlink.
template <typename Char = char, typename Fill>
std::basic_string<Char> TextOfGrowingBuffer(const Fill& fill) {
  constexpr size_t kLongest = 64 * 1024;
  for (size_t size = 256; size <= kLongest; size *= 2) {
    std::basic_string<Char> buffer(size, Char());
    const size_t length = fill(&buffer[0], size);
    if (length == 0) break;
    if (length < size) {
      buffer.resize(length);
      return buffer;
    }
  }
  return {};
}

bool FileExists(const std::string& path);  // a file, not a folder
bool DirectoryExists(const std::string& path);

FileResult ReadWholeFile(const std::string& path, std::string& bytes);

// Writes bytes to a new file in the same folder and puts it in the original's place only once it
// is complete, so a failure leaves the original byte for byte as it was. A read-only target
// fails, also when the process could write it regardless (root natively). On Windows an
// existing file keeps its attributes and security, and a replacement refused because another
// program holds the file open is tried again for about two seconds.
FileResult ReplaceFileContents(const std::string& path, const std::string& bytes);

// Deletes a file (not a folder).
FileResult RemoveFile(const std::string& path);

// The system's text for an error code, trimmed as FileResult::message is.
std::string SystemErrorText(uint32_t errorCode);

// Without trailing full stops and white space: the texts are embedded in sentences of our own.
std::string TrimErrorText(std::string text);

}  // namespace tarn
