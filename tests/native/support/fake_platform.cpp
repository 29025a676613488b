#include "support/fake_platform.h"

#include <algorithm>

#include "core/fileio.h"
#include "core/servers.h"
#include "core/text.h"

namespace tarn::test {

void FakePlatform::Nested(const std::string& call, std::function<void()> fn, int occurrence) {
  nested_.push_back({call, occurrence, std::move(fn)});
}

void FakePlatform::Dispatch(const std::string& call) {
  // Counts per exact call text and before the search, so occurrence 1 is the first such call.
  // Another bound or another box text has its own count.
  const int count = ++dispatched_[call];
  for (auto it = nested_.begin(); it != nested_.end(); ++it) {
    if (it->call == call && it->occurrence == count) {
      // Taken out and erased before it runs, because the callback may itself reach Dispatch or
      // Nested and change nested_. The return after it keeps the loop from using the erased
      // iterator.
      auto fn = std::move(it->fn);
      nested_.erase(it);
      fn();
      return;
    }
  }
}

bool FakePlatform::Alive(uint32_t pid) const {
  return std::any_of(processes.begin(), processes.end(),
                     [pid](const Process& p) { return p.pid == pid; });
}

void FakePlatform::End(uint32_t pid) {
  // Collects the process and its direct children before anything is erased; a grandchild stays in
  // the list.
  std::vector<uint32_t> ending{pid};
  for (const Process& p : processes)
    if (p.parent == pid) ending.push_back(p.pid);
  processes.erase(std::remove_if(processes.begin(), processes.end(),
                                 [&](const Process& p) {
                                   return std::find(ending.begin(), ending.end(), p.pid) !=
                                          ending.end();
                                 }),
                  processes.end());
  // Drops the countdown too, or a later process given the same id would be ended by it.
  for (uint32_t gone : ending) slicesLeft_.erase(gone);
}

std::string FakePlatform::ImagePath(const std::string& path) const {
  // The cast is needed because FinalPathName is not const; it only reads the scripted paths. A
  // path without a final name is reported as it was given.
  const std::optional<std::string> finalName =
      const_cast<FakePlatform*>(this)->FinalPathName(path);
  return finalName ? DosPathOfFinalName(*finalName) : path;
}

int32_t FakePlatform::RunProcess(const std::string& exePath,
                                 const std::optional<std::string>& workFolder,
                                 const std::string& params, const std::string& outputFile) {
  std::string call = "launch " + exePath;
  if (!params.empty()) call += " args[" + params + "]";
  // Tests for presence, not for text: a work folder given as an empty string is still logged, as
  // dir[].
  if (workFolder) call += " dir[" + *workFolder + "]";
  if (!outputFile.empty()) call += " out[" + outputFile + "]";
  Log(call);
  // Made anew, as the system's launch does; where it cannot be made, the launch goes on.
  if (!outputFile.empty() && !outputFilesHeld) ReplaceFileContents(outputFile, "");
  // The id is used up even when a scripted launch replaces it: after one scripted launch, the next
  // unscripted one gets 101, not 100.
  Launch launch{nextPid_++, true};
  if (!launches.empty()) {
    launch = launches.front();
    launches.pop_front();
  }
  // A launch with stays false still returns its id to the caller, though no process with that id
  // was added.
  if (launch.pid != -1 && launch.stays)
    processes.push_back({static_cast<uint32_t>(launch.pid), ImagePath(exePath)});
  return launch.pid;
}

bool FakePlatform::RunCommandAndWait(const std::string& commandLine, unsigned exitBoundMs) {
  const std::string call = "run-and-wait " + commandLine;
  Log(call);
  exitBounds.push_back(exitBoundMs);
  // Runs before commandResult is read, so a nested callback can still change what this call
  // reports.
  Dispatch(call);
  return commandResult;
}

bool FakePlatform::RunShownAndWait(const std::string& commandLine) {
  const std::string call = "run-shown " + commandLine;
  Log(call);
  Dispatch(call);
  return commandResult;
}

TLpModuleInfoArray FakePlatform::GetProcessList(const std::vector<std::string>& exeNames) {
  Log("table");
  lastExeNames = exeNames;
  TLpModuleInfoArray table;
  for (const Process& p : processes) {
    const std::string exeFile = ExtractExeName(p.path);
    table.push_back({p.pid, IsOneOf(exeFile, exeNames) ? p.path : exeFile});
  }
  return table;
}

bool FakePlatform::SignalEvent(const std::string& name) {
  Log("signal " + name);
  for (const Process& p : processes) {
    // The empty check keeps a signal with an empty name from matching processes that have no
    // event.
    if (p.event.empty() || p.event != name) continue;
    // End erases from the list being walked, so p must not be used afterwards; the return below
    // leaves the loop at once. With -1 the signal still succeeds but the process stays.
    if (p.endsAfterSlices == 0)
      End(p.pid);
    else if (p.endsAfterSlices > 0)
      slicesLeft_[p.pid] = p.endsAfterSlices;
    return true;
  }
  return false;
}

// Waits on and terminates the one process it was made for, found by its serial: once that
// process has ended, a new process given the same id is not it.
class FakePlatform::Held : public HeldProcess {
 public:
  Held(FakePlatform& platform, uint32_t pid, uint64_t serial)
      : platform_(platform), pid_(pid), serial_(serial) {}
  bool Running() override { return Find() != platform_.processes.end(); }
  int32_t Terminate() override {
    platform_.Log("kill " + std::to_string(pid_));
    // A scripted failure is looked up by id before the process is, so the attempt is logged and
    // the process keeps running.
    if (auto failure = platform_.killFailures.find(pid_); failure != platform_.killFailures.end())
      return failure->second;
    auto it = Find();
    if (it == platform_.processes.end()) return 5;  // ERROR_ACCESS_DENIED: it has ended
    // Terminating a parent leaves its children running, as on Windows.
    platform_.processes.erase(it);
    platform_.slicesLeft_.erase(pid_);
    return 0;
  }
  std::optional<std::string> ImagePath() override {
    auto it = Find();
    if (it == platform_.processes.end()) return std::nullopt;
    return it->path;
  }

 private:
  // Searches afresh at each use, since launches and endings move the vector's elements and would
  // invalidate a kept iterator.
  std::vector<Process>::iterator Find() {
    return std::find_if(platform_.processes.begin(), platform_.processes.end(),
                        [this](const Process& p) { return p.serial == serial_; });
  }
  FakePlatform& platform_;
  uint32_t pid_;
  uint64_t serial_;
};

std::unique_ptr<HeldProcess> FakePlatform::HoldProcess(uint32_t processId) {
  Log("hold " + std::to_string(processId));
  if (auto reuse = reusedBeforeHold.find(processId); reuse != reusedBeforeHold.end()) {
    End(processId);
    // The stranger starts with serial 0 and gets a new one below, so handles to the earlier
    // process no longer find anything.
    processes.push_back({processId, reuse->second});
    reusedBeforeHold.erase(reuse);
  }
  for (Process& p : processes) {
    if (p.pid != processId) continue;
    // Zero means never held. A second hold keeps the serial, so both handles refer to the same
    // process.
    if (p.serial == 0) p.serial = nextSerial_++;
    return std::make_unique<Held>(*this, processId, p.serial);
  }
  return nullptr;
}

// "." and ".." resolved, slashes made backslashes, doubled backslashes made one (a UNC path's
// leading pair kept), as GetFullPathNameW does for an absolute path.
std::string FakePlatform::FullPathName(const std::string& path) {
  // Only Windows' absolute forms: a test's own folder on this machine stays as it is.
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool unc = path.rfind("\\\\", 0) == 0;
  if (!drive && !unc) return path;
  std::string text = ReplaceAll(path, "/", "\\");
  std::string prefix;
  if (text.rfind("\\\\", 0) == 0) {
    prefix = "\\\\";
    // The leading pair is set aside before splitting, which would otherwise drop it as empty
    // parts.
    text = text.substr(2);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part == "..") {
      // The first part is never removed, so ".." cannot climb above the drive:
      // "C:/a//b/../../../c" becomes "C:\c".
      if (parts.size() > 1) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full = prefix;
  for (size_t i = 0; i < parts.size(); ++i) full += (i ? "\\" : "") + parts[i];
  return full;
}

std::optional<std::string> FakePlatform::FinalPathName(const std::string& path) {
  for (const std::string& missing : missingFiles)
    if (SamePath(missing, path)) return std::nullopt;
  std::string real = path;
  if (path.size() >= 2 && path[1] == ':') {
    // With "S:" standing for "C:\real", "S:\x.exe" becomes "C:\real\x.exe".
    for (const auto& [letter, place] : drives)
      if (SamePath(letter, path.substr(0, 2))) real = place + path.substr(2);
  }
  // Matched against the path as asked, not the substituted one, so an entry here overrides the
  // drive's result.
  for (const auto& [from, to] : finalNames)
    if (SamePath(from, path)) real = to;
  if (real.rfind("\\\\", 0) == 0) return "\\\\?\\UNC\\" + real.substr(2);
  return "\\\\?\\" + real;
}

std::optional<std::string> FakePlatform::FinalPathNameWithin(const std::string& path,
                                                             unsigned boundMs) {
  // The bound is only recorded; the clock does not move, even for a path that gives no answer.
  boundedAsked.push_back(path + " " + std::to_string(boundMs));
  for (const std::string& gone : unanswered)
    if (SamePath(gone, path)) return std::nullopt;
  return FinalPathName(path);
}

bool FakePlatform::CanCreateFilesIn(const std::string& folder) {
  Log("probe " + folder);
  return std::find(unwritableFolders.begin(), unwritableFolders.end(), folder) ==
             unwritableFolders.end() &&
         DirectoryExists(folder);
}

ServerFacts FakePlatform::ServerFactsOf(const std::string& appDir) {
  const auto facts = serverFacts.find(appDir);
  return facts != serverFacts.end() ? facts->second : ServerFacts{};
}

void FakePlatform::Pause(unsigned ms) {
  Log("pause " + std::to_string(ms));
  clock += ms;
}

void FakePlatform::WaitSlice(unsigned ms) {
  const std::string call = "slice " + std::to_string(ms);
  Log(call);
  clock += ms;
  // Ids are gathered first because End erases from slicesLeft_, which must not happen while it is
  // being walked. A process set to end after 2 slices goes to 1 in the first and ends in the
  // second.
  std::vector<uint32_t> ending;
  for (auto& [pid, left] : slicesLeft_)
    if (--left == 0) ending.push_back(pid);
  for (uint32_t pid : ending) End(pid);
  // Comes after the endings, so a nested callback already sees those processes gone.
  Dispatch(call);
}

int FakePlatform::ShowMessageBox(const std::string& text, const std::string& title,
                                 unsigned flags) {
  const std::string call = "box " + text + " [" + title + ", " + std::to_string(flags) + "]";
  Log(call);
  // Runs before the answer is taken, so a callback can still queue the answer to this very box.
  Dispatch(call);
  if (boxAnswers.empty()) return kIdOk;
  const int answer = boxAnswers.front();
  boxAnswers.pop_front();
  return answer;
}

void FakeDisplay::ShowServerLook(ServerId id, const ServerLook& look) {
  log_.Log(std::string("look ") + Info(id).shownAs + " " + look.word);
}

void FakeDisplay::ShowServerMenu(ServerId id, bool running) {
  log_.Log(std::string("menu ") + Info(id).shownAs + (running ? " on" : " off"));
}

void FakeDisplay::ShowCombined(const CombinedState& state, CombinedTargets targets) {
  log_.Log(std::string("combined start=") + (state.startAll ? "1" : "0") +
           " stop=" + (state.stopAll ? "1" : "0") + " restart=" + (state.restartAll ? "1" : "0") +
           (targets == CombinedTargets::TrayAndToolbar ? " toolbar" : ""));
}

void FakeDisplay::ShowServerActivity(ServerId id, ServerActivity activity) {
  if (!showsActivity) return;
  const char* word = ActivityWord(activity);
  log_.Log(word ? std::string("busy ") + Info(id).shownAs + " " + word
                : std::string("idle ") + Info(id).shownAs);
}

void FakeDisplay::ReportServerStopped(ServerId, const std::string& text) {
  // Keeps the report on one line of the log, whatever breaks its text has.
  log_.Log("report " + ReplaceAll(text, "\n", " | "));
}

std::string Lines(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}

std::vector<RunningService> FakePlatform::RunningDependents(const std::string& name) {
  std::vector<RunningService> found;
  std::vector<std::string> needed{name};
  // Walks by index because needed grows inside the loop, which makes the search reach indirect
  // dependents. If B depends on A and C on B, asking for A gives B, then C. A name already in
  // needed is not added again, so circular dependencies end.
  for (size_t at = 0; at < needed.size(); ++at)
    for (const Service& service : services)
      for (const std::string& dependency : service.dependsOn)
        if (EqualNoCase(dependency, needed[at]) &&
            std::find(needed.begin(), needed.end(), service.names.name) == needed.end()) {
          needed.push_back(service.names.name);
          found.push_back(service.names);
        }
  return found;
}

std::vector<RunningService> FakePlatform::ServicesInProcess(uint32_t processId) {
  std::vector<RunningService> found;
  // Several services can share one process, so all matches are collected.
  for (const Service& service : services)
    if (service.pid == processId) found.push_back(service.names);
  return found;
}

}  // namespace tarn::test
