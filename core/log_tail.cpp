#include "core/log_tail.h"

#include <utility>

#include "core/ansi.h"
#include "core/rewritable_file.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

namespace {

// A blank in a log: NUL counts as one, as logs cut by a power loss end in NUL padding.
bool IsBlankInLog(char c) { return c == '\0' || IsBlank(c) || IsLineBreak(c); }

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// The UTF-16 LE units of text from byte start on, as UTF-8.
std::string Utf8OfUtf16Bytes(std::string_view text, size_t start) {
  if (start > text.size()) start = text.size();
  std::u16string units((text.size() - start) / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(text[start + 2 * i]) |
                                     static_cast<unsigned char>(text[start + 2 * i + 1]) << 8);
  }
  return Utf8FromUtf16(units);
}

// One record between its blanks, NULs dropped, as UTF-8: text decoded from UTF-16 already is,
// else servers of today write UTF-8; older ones, and messages of the system, the ANSI code
// page, whose text with letters beyond ASCII is hardly ever valid UTF-8 as well.
std::string RecordText(std::string_view text, size_t begin, size_t end, bool fromUtf16) {
  while (end > begin && IsBlankInLog(text[end - 1])) --end;
  while (begin < end && IsBlankInLog(text[begin])) ++begin;
  std::string line;
  for (size_t i = begin; i < end; ++i) {
    if (text[i] != '\0') line += text[i];
  }
  if (fromUtf16 || IsValidUtf8(line)) return line;
  return Utf8FromAnsi(line);
}

}  // namespace

// Where UTF-16 LE text starts in bytes: after a byte-order mark, else at the parity whose pairs
// are mostly a byte and a NUL (Latin text, as servers log it); nothing for any other text. Pairs
// of two NULs (padding) count for neither.
std::optional<size_t> Utf16Start(std::string_view bytes) {
  if (bytes.substr(0, kUtf16LeBom.size()) == kUtf16LeBom) return kUtf16LeBom.size();
  size_t latin[2] = {0, 0};
  size_t pairs[2] = {0, 0};
  for (size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == '\0' && bytes[i + 1] == '\0') continue;
    ++pairs[i % 2];
    if (bytes[i] != '\0' && bytes[i + 1] == '\0') ++latin[i % 2];
  }
  for (size_t start = 0; start < 2; ++start) {
    if (latin[start] >= 2 && latin[start] * 4 >= pairs[start] * 3) return start;
  }
  return std::nullopt;
}

std::string LastLine(std::string_view text, std::optional<size_t> utf16From) {
  const std::optional<size_t> utf16Start = utf16From ? utf16From : Utf16Start(text);
  std::string decoded;
  if (utf16Start) {
    decoded = Utf8OfUtf16Bytes(text, *utf16Start);
    text = decoded;
  }
  size_t end = text.size();
  while (end > 0 && IsBlankInLog(text[end - 1])) --end;
  // A record ends at LF, CR LF or a bare CR (progress output rewrites its line with those).
  size_t begin = end;
  while (begin > 0 && !IsLineBreak(text[begin - 1])) --begin;
  return RecordText(text, begin, end, utf16Start.has_value());
}

std::vector<std::string> LogRecords(std::string_view text, std::optional<size_t> utf16From) {
  std::string decoded;
  if (utf16From) {
    decoded = Utf8OfUtf16Bytes(text, *utf16From);
    // The mark itself, where the units were read from the file's start.
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    if (decoded.compare(0, kUtf8Bom.size(), kUtf8Bom) == 0) decoded.erase(0, kUtf8Bom.size());
    text = decoded;
  }
  std::vector<std::string> records;
  size_t begin = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsLineBreak(text[i])) continue;
    std::string record = RecordText(text, begin, i, utf16From.has_value());
    if (!record.empty()) records.push_back(std::move(record));
    begin = i + 1;
  }
  return records;
}

size_t KeptFrom(std::string_view tail) {
  for (size_t i = 0; i < tail.size(); ++i)
    if (tail[i] == '\n') return i + 1;
  // A bare CR ends a record too, but may be the first half of a CR LF.
  for (size_t i = 0; i + 1 < tail.size(); ++i)
    if (tail[i] == '\r') return i + 1;
  for (size_t i = 0; i < tail.size(); ++i)
    if ((static_cast<unsigned char>(tail[i]) & 0xC0) != 0x80) return i;
  return tail.size();
}

bool KeepFileEnd(const std::string& path, uint64_t maxBytes, uint64_t keepBytes) {
  // The poll calls this every second for every server: a size is all a short file costs.
  const std::optional<uint64_t> before = FileSizeOf(path);
  if (!before || *before <= maxBytes) return true;
  const std::unique_ptr<RewritableFile> file = OpenRewritable(path);
  if (!file) return false;
  std::optional<uint64_t> size = file->Size();
  if (!size) return false;
  const uint64_t from = *size - (keepBytes < *size ? keepBytes : *size);
  std::string bytes;
  if (!file->Read(from, *size - from, bytes)) return false;
  const size_t kept = KeptFrom(bytes);
  bytes.erase(0, kept);
  if (!file->Write(0, bytes)) return false;
  uint64_t written = bytes.size();
  uint64_t copiedTo = from + kept + bytes.size();
  // What the server wrote meanwhile went to the old end; it moves along. A server that never
  // pauses loses what it writes during the last round.
  for (int round = 0; round < 4; ++round) {
    size = file->Size();
    if (!size || *size <= copiedTo) break;
    if (!file->Read(copiedTo, *size - copiedTo, bytes) || !file->Write(written, bytes))
      return false;
    written += bytes.size();
    copiedTo += bytes.size();
  }
  return file->Truncate(written);
}

FileResult ReadFileTail(const std::string& path, uint64_t maxBytes, std::string& bytes,
                        uint64_t notBefore) {
  FileEnds ends;
  const FileResult result = ReadFileEnds(path, 0, maxBytes, notBefore, ends);
  bytes = std::move(ends.tail);
  return result;
}

std::string LastLogLine(const std::string& path, uint64_t since) {
  FileEnds ends;
  if (!ReadFileEnds(path, kUtf16LeBom.size(), kLogTailBytes, since, ends)) return {};
  // The mark of a UTF-16 log lies at its start alone, which the tail of a big log, or of the
  // lines since a launch, leaves out; its units begin at the file's even offsets.
  std::optional<size_t> utf16From;
  if (ends.tailOffset > 0 && ends.head == kUtf16LeBom) utf16From = ends.tailOffset % 2;
  return LastLine(ends.tail, utf16From);
}

std::optional<std::string> ErrorLogPath(ServerId id, const std::string& appDir) {
  switch (id) {
    case ServerId::Apache: {
      const std::string path = appDir + "apache\\logs\\error.log";
      if (FileExists(path)) return path;
      return std::nullopt;
    }
    case ServerId::MySql:
      return NewestFileEndingIn(appDir + "mysql\\data\\", ".err");
    case ServerId::FtpServ:
      break;
  }
  return NewestFileEndingIn(appDir + "ftpserv\\", ".log");
}

}  // namespace tarn
