/*
 * Lists the log files with the source each belongs to, and passes the new lines its followers read
 * from them to the store. A file is known by its position in the list, which ties together its
 * follower, its remembered path and the index stored with each line.
 */
#include "core/log_feed.h"

#include "core/log_tail.h"

namespace tarn {

std::vector<std::string> LogSourceNames() {
  std::vector<std::string> names;
  for (ServerId id : kAllServers) names.emplace_back(Info(id).shownAs);
  names.emplace_back("ravelto");
  names.emplace_back("Панель");
  return names;
}

std::vector<LogFile> BundleLogFiles(const ServerControl& control,
                                    const std::string& eventLogPath) {
  std::vector<LogFile> files;
  for (ServerId id : kAllServers) {
    files.push_back({SourceOf(id), ErrorLogPath(id, control.AppDir())});
    const std::string console = control.ConsolePath(id);
    // An empty path still takes its place in the list, so the indexes of later files do not shift.
    files.push_back({SourceOf(id), console.empty() ? std::nullopt : std::optional(console)});
  }
  files.push_back({kRaveltoSource, control.AppDir() + "ravelto.log"});
  files.push_back(
      {kPanelSource, eventLogPath.empty() ? std::nullopt : std::optional(eventLogPath)});
  return files;
}

size_t LogFeed::Read(const std::vector<LogFile>& files, const std::string& time) {
  // Followers are matched by position, so callers should keep the order of files between calls.
  if (followers_.size() < files.size()) {
    followers_.resize(files.size());
    paths_.resize(files.size());
  }
  size_t added = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    paths_[i] = files[i].path;
    for (std::string& text : followers_[i].Read(files[i].path)) {
      store_.Add(time, files[i].source, i, std::move(text));
      ++added;
    }
  }
  return added;
}

std::optional<std::string> LogFeed::FilePath(size_t file) const {
  if (file >= paths_.size()) return std::nullopt;
  return paths_[file];
}

}  // namespace tarn
