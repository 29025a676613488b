// What the panel itself did, for the user to read afterwards: each start, stop and restart with
// its result and how long it took, each refusal with its cause, each hook run, the moved
// bundle's question and its answer, each error box.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace tarn {

// Where the server control core tells what it did; one line of text per event.
class PanelEvents {
 public:
  virtual ~PanelEvents() = default;
  virtual void Add(const std::string& text) = 0;
};

// "0,4 с": a duration in milliseconds as the events give it, in tenths of a second.
std::string SecondsText(uint32_t ms);

// The events appended to a file in UTF-8, one line each, "[time] text". The file is capped as
// the servers' console files are: past kCapBytes it loses its oldest lines down to kKeptBytes.
// Without a path nothing is written.
class EventLogFile : public PanelEvents {
 public:
  static constexpr uint64_t kCapBytes = 1024 * 1024;
  static constexpr uint64_t kKeptBytes = kCapBytes / 4 * 3;
  // clock gives the time an event is written with.
  EventLogFile(std::string path, std::function<std::string()> clock)
      : path_(std::move(path)), clock_(std::move(clock)) {}
  void Add(const std::string& text) override;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::function<std::string()> clock_;
};

// Appends bytes at a file's end, making the file when it is missing; false when it cannot.
bool AppendToFile(const std::string& path, const std::string& bytes);

}  // namespace tarn
