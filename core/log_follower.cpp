#include "core/log_follower.h"

#include <string_view>
#include <utility>

#include "core/log_tail.h"
#include "core/text.h"

namespace tarn {

namespace {

// What is compared of a file's start to tell a replaced file from a grown one.
constexpr uint64_t kHeadBytes = 64;
// What is kept of the last bytes taken to find them again in a file cut at its front.
constexpr size_t kLastReadBytes = 256;

constexpr std::string_view kUtf16LeBom = "\xFF\xFE";

// Where the first byte of bytes' UTF-16 units lies in it, the file's units beginning at
// offsets of parity.
size_t UnitStart(uint64_t from, size_t parity) { return (parity + 2 - from % 2) % 2; }

// The end of bytes' last (or first) line break, LF or its UTF-16 unit; nothing without one.
std::optional<size_t> BreakEnd(std::string_view bytes, uint64_t from,
                               std::optional<size_t> parity, bool last) {
  if (!parity) {
    const size_t at = last ? bytes.rfind('\n') : bytes.find('\n');
    if (at == std::string_view::npos) return std::nullopt;
    return at + 1;
  }
  const size_t start = UnitStart(from, *parity);
  std::optional<size_t> found;
  for (size_t i = start; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] != '\n' || bytes[i + 1] != '\0') continue;
    found = i + 2;
    if (!last) break;
  }
  return found;
}

}  // namespace

void LogFollower::Restart() {
  offset_ = 0;
  head_.clear();
  lastRead_.clear();
  utf16Parity_.reset();
  kindKnown_ = false;
}

std::vector<std::string> LogFollower::Read(const std::optional<std::string>& path) {
  const bool first = !started_;
  started_ = true;
  if (!path) {
    path_.reset();
    Restart();
    return {};
  }
  if (!path_ || !SamePath(*path_, *path)) {
    path_ = path;
    Restart();
  }
  const std::optional<uint64_t> size = FileSizeOf(*path);
  if (!size) {
    Restart();
    return {};
  }
  if (first) {
    FileEnds ends;
    if (!ReadFileEnds(*path, kHeadBytes, kFirstBytes, 0, ends)) return {};
    head_ = ends.head;
    std::string_view bytes = ends.tail;
    uint64_t from = ends.tailOffset;
    if (ends.head.compare(0, kUtf16LeBom.size(), kUtf16LeBom) == 0) {
      utf16Parity_ = 0;
      kindKnown_ = true;
    }
    // The first record of a file's end is a part of one.
    if (from > 0) {
      if (!kindKnown_ && ends.tail.size() >= 2) {
        const std::optional<size_t> start = Utf16Start(ends.tail);
        if (start) utf16Parity_ = (from + *start) % 2;
        kindKnown_ = true;
      }
      const std::optional<size_t> begin = BreakEnd(bytes, from, utf16Parity_, false);
      const size_t skip = begin ? *begin : bytes.size();
      bytes.remove_prefix(skip);
      from += skip;
    }
    offset_ = from;
    std::vector<std::string> records = Take(std::string(bytes), from);
    if (records.size() > kFirstRecords)
      records.erase(records.begin(), records.end() - kFirstRecords);
    return records;
  }
  if (*size == offset_) return {};
  FileEnds ends;
  const bool cut = *size < offset_;
  if (!cut) {
    if (!ReadFileEnds(*path, kHeadBytes, kMostBytesPerRead, offset_, ends)) return {};
    const size_t common = head_.size() < ends.head.size() ? head_.size() : ends.head.size();
    if (ends.head.compare(0, common, head_, 0, common) == 0) {
      head_ = ends.head;
      if (ends.tailOffset == offset_) return Take(ends.tail, ends.tailOffset);
      // More was written than one read takes: from the first whole record of what is read.
      std::string_view bytes = ends.tail;
      const std::optional<size_t> begin =
          BreakEnd(bytes, ends.tailOffset, utf16Parity_, false);
      const size_t skip = begin ? *begin : bytes.size();
      bytes.remove_prefix(skip);
      return Take(std::string(bytes), ends.tailOffset + skip);
    }
  }
  // Cut or replaced: from the new start, after what was read already if its end is still there.
  std::string lastRead = std::move(lastRead_);
  Restart();
  if (!ReadFileEnds(*path, kHeadBytes, kMostBytesPerRead, 0, ends)) return {};
  head_ = ends.head;
  size_t from = 0;
  if (ends.tailOffset == 0 && !lastRead.empty()) {
    const size_t at = ends.tail.rfind(lastRead);
    if (at != std::string::npos) from = at + lastRead.size();
  }
  if (from > 0 || ends.tailOffset > 0) {
    // Judged on the whole of what is there, not on the few bytes after the part read before.
    if (ends.head.compare(0, kUtf16LeBom.size(), kUtf16LeBom) == 0)
      utf16Parity_ = 0;
    else if (const std::optional<size_t> start = Utf16Start(ends.tail))
      utf16Parity_ = (ends.tailOffset + *start) % 2;
    kindKnown_ = true;
  }
  return Take(ends.tail.substr(from), ends.tailOffset + from);
}

// Takes bytes' whole records (the file's bytes from offset from), and all of them when a
// record without its break has grown too long to wait for.
std::vector<std::string> LogFollower::Take(const std::string& bytes, uint64_t from) {
  if (!kindKnown_ && bytes.size() >= 2) {
    if (from == 0 && bytes.compare(0, kUtf16LeBom.size(), kUtf16LeBom) == 0)
      utf16Parity_ = 0;
    else if (const std::optional<size_t> start = Utf16Start(bytes))
      utf16Parity_ = (from + *start) % 2;
    kindKnown_ = true;
  }
  std::optional<size_t> end = BreakEnd(bytes, from, utf16Parity_, true);
  if (!end && bytes.size() > kLongestPending) end = bytes.size();
  if (!end) return {};
  const std::string_view taken(bytes.data(), *end);
  std::optional<size_t> unitsFrom;
  if (utf16Parity_) unitsFrom = UnitStart(from, *utf16Parity_);
  offset_ = from + *end;
  lastRead_.assign(taken.substr(taken.size() > kLastReadBytes ? taken.size() - kLastReadBytes : 0));
  return LogRecords(taken, unitsFrom);
}

}  // namespace tarn
