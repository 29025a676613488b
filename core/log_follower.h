// A log file followed as a server writes it: each read takes only the bytes appended since the
// one before, whole records only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

class LogFollower {
 public:
  // The first read gives the file's last kFirstRecords records, from at most kFirstBytes of
  // its end.
  static constexpr size_t kFirstRecords = 200;
  static constexpr uint64_t kFirstBytes = 256 * 1024;
  // A read takes at most this much; a writer that outruns it loses the records between.
  static constexpr uint64_t kMostBytesPerRead = 4 * 1024 * 1024;
  // A record without its line break is left for the next read unless it grows beyond this.
  static constexpr uint64_t kLongestPending = 64 * 1024;

  // The records written to path since the last call, decoded as LastLine decodes (UTF-8, the
  // ANSI code page, UTF-16 LE). A file that has become shorter than what was read, or whose
  // first bytes differ, was cut or replaced: it is read again from its start, less what was
  // read before where its end was kept (a cut that keeps the newest bytes). A file that appears
  // after the first call, or under another path, is read from its start. A file whose size is
  // unchanged costs one look at its attributes.
  std::vector<std::string> Read(const std::optional<std::string>& path);

 private:
  void Restart();
  std::vector<std::string> Take(const std::string& bytes, uint64_t from);

  bool started_ = false;
  std::optional<std::string> path_;
  uint64_t offset_ = 0;        // the bytes up to here have been read
  std::string head_;           // the file's first bytes as they were read
  std::string lastRead_;       // the last bytes taken, to find them again after a cut
  std::optional<size_t> utf16Parity_;  // UTF-16 units begin at offsets of this parity
  bool kindKnown_ = false;     // whether the file's encoding has been judged
};

}  // namespace tarn
