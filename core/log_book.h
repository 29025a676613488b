// The lines the logs window shows: a bounded store of what was read from every source, the
// lines a filter lets through, their level, and their text for the clipboard.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bounded_queue.h"

namespace tarn {

enum class LogLevel { Plain, Warning, Error };

// A line's level by the words servers mark it with: a bracketed level ("[error]",
// "[core:warn]", "[ERROR]", "[Warning]", "[Note]") where there is one, else an error or warning
// word in the text.
LogLevel LevelOf(std::string_view text);

struct LogLine {
  uint64_t number = 0;  // counts every line ever added, so it names one line for good
  std::string time;     // when it was read
  size_t source = 0;    // the source's index, as the caller numbers them
  size_t file = 0;      // the file's index, as the caller numbers them
  LogLevel level = LogLevel::Plain;
  std::string text;
};

// The newest lines, at most capacity of them: the oldest go as new ones come.
class LogStore {
 public:
  static constexpr size_t kCapacity = 20000;
  explicit LogStore(size_t capacity = kCapacity) : capacity_(capacity), lines_(capacity) {}

  void Add(std::string time, size_t source, size_t file, std::string text);
  size_t Size() const { return lines_.size(); }
  // The number the next line will get; the oldest line kept has FirstNumber().
  uint64_t NextNumber() const { return next_; }
  uint64_t FirstNumber() const { return next_ - lines_.size(); }
  // The line of that number while it is kept; nullptr once dropped (or not yet added).
  const LogLine* Find(uint64_t number) const;
  size_t Capacity() const { return capacity_; }

 private:
  size_t capacity_;
  uint64_t next_ = 0;
  BoundedQueue<LogLine> lines_;
};

// Which lines are shown: those of the sources switched on whose text holds the search text
// (letter case of Latin and Cyrillic letters ignored; an empty search holds everywhere).
class LogFilter {
 public:
  void SetSourceShown(size_t source, bool shown);
  bool SourceShown(size_t source) const;
  void SetSearch(std::string_view search);
  const std::string& Search() const { return search_; }
  bool Shows(const LogLine& line) const;

 private:
  std::vector<bool> hidden_;
  std::string search_;   // as typed
  std::u16string folded_;  // its letters folded
};

// The lines a filter shows, oldest first, kept up to date as the store grows.
class LogList {
 public:
  explicit LogList(const LogStore& store) : store_(store), numbers_(store.Capacity()) {}
  // Everything again, after the filter changed.
  void Refilter(const LogFilter& filter);
  // Takes in what was added since the last call and forgets what the store dropped; true when
  // the list changed.
  bool Update(const LogFilter& filter);
  size_t Size() const { return numbers_.size(); }
  // The index-th line shown; nullptr past the end.
  const LogLine* At(size_t index) const;

 private:
  const LogStore& store_;
  BoundedQueue<uint64_t> numbers_;  // never more than the store holds
  uint64_t seen_ = 0;  // the store's NextNumber at the last update
};

// Lines as clipboard text: time, source name and text separated by tabs, one line each, each
// ended by CR LF.
std::string CopyText(const std::vector<const LogLine*>& lines,
                     const std::vector<std::string>& sourceNames);

}  // namespace tarn
