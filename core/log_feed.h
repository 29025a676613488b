// The logs the logs window follows: each server's error log and console file, ravelto's log
// and the panel's own events, read into one store at each poll.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/log_book.h"
#include "core/log_follower.h"
#include "core/servers.h"

namespace tarn {

// The sources, by index: the three servers in table order, then ravelto and the panel.
constexpr size_t kRaveltoSource = 3;
constexpr size_t kPanelSource = 4;
constexpr size_t SourceOf(ServerId id) { return static_cast<size_t>(id); }
// Their names as the list shows them: "Apache", "MySQL", the FTP server's, "ravelto", "Панель".
std::vector<std::string> LogSourceNames();

struct LogFile {
  size_t source = 0;
  std::optional<std::string> path;  // nothing while the file has no place
};
// Every followed file of the bundle, where it is now: per server its error log and console
// file, ravelto.log in the bundle's folder, and the panel's events at eventLogPath (none when
// empty).
std::vector<LogFile> BundleLogFiles(const ServerControl& control, const std::string& eventLogPath);

class LogFeed {
 public:
  explicit LogFeed(size_t capacity = LogStore::kCapacity) : store_(capacity) {}
  // Adds what each file got since the last call, in files' order, every line marked with time;
  // a file is known by its index in files, which must not change from one call to the next.
  // Returns the number of lines added.
  size_t Read(const std::vector<LogFile>& files, const std::string& time);
  const LogStore& Store() const { return store_; }
  // The path a line's file had when it was last read; nothing when it had none.
  std::optional<std::string> FilePath(size_t file) const;

 private:
  std::vector<LogFollower> followers_;
  std::vector<std::optional<std::string>> paths_;
  LogStore store_;
};

}  // namespace tarn
