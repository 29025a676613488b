#include "support/fake_platform.h"

#include <algorithm>

#include "core/text.h"

namespace tarn::test {

void FakePlatform::Nested(const std::string& call, std::function<void()> fn, int occurrence) {
  nested_.push_back({call, occurrence, std::move(fn)});
}

void FakePlatform::Dispatch(const std::string& call) {
  const int count = ++dispatched_[call];
  for (auto it = nested_.begin(); it != nested_.end(); ++it) {
    if (it->call == call && it->occurrence == count) {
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
  std::vector<uint32_t> ending{pid};
  for (const Process& p : processes)
    if (p.parent == pid) ending.push_back(p.pid);
  processes.erase(std::remove_if(processes.begin(), processes.end(),
                                 [&](const Process& p) {
                                   return std::find(ending.begin(), ending.end(), p.pid) !=
                                          ending.end();
                                 }),
                  processes.end());
  for (uint32_t gone : ending) slicesLeft_.erase(gone);
}

int32_t FakePlatform::RunProcess(const std::string& exePath,
                                 const std::optional<std::string>& workFolder,
                                 const std::string& params) {
  std::string call = "launch " + exePath;
  if (!params.empty()) call += " args[" + params + "]";
  if (workFolder) call += " dir[" + *workFolder + "]";
  Log(call);
  Launch launch{nextPid_++, true};
  if (!launches.empty()) {
    launch = launches.front();
    launches.pop_front();
  }
  if (launch.pid != -1 && launch.stays)
    processes.push_back({static_cast<uint32_t>(launch.pid), exePath});
  return launch.pid;
}

bool FakePlatform::RunCommandAndWait(const std::string& commandLine) {
  const std::string call = "run-and-wait " + commandLine;
  Log(call);
  Dispatch(call);
  return commandResult;
}

TLpModuleInfoArray FakePlatform::GetProcessList() {
  Log("table");
  TLpModuleInfoArray table;
  for (const Process& p : processes) table.push_back({p.pid, p.path});
  return table;
}

int32_t FakePlatform::KillProcess(int32_t processId) {
  const auto pid = static_cast<uint32_t>(processId);
  Log("kill " + std::to_string(pid));
  if (auto failure = killFailures.find(pid); failure != killFailures.end()) return failure->second;
  if (!Alive(pid)) return 87;  // ERROR_INVALID_PARAMETER, as for an id that is gone
  // Terminating a parent leaves its children running, as on Windows.
  processes.erase(std::remove_if(processes.begin(), processes.end(),
                                 [pid](const Process& p) { return p.pid == pid; }),
                  processes.end());
  slicesLeft_.erase(pid);
  return 0;
}

bool FakePlatform::SignalEvent(const std::string& name) {
  Log("signal " + name);
  for (const Process& p : processes) {
    if (p.event.empty() || p.event != name) continue;
    if (p.endsAfterSlices == 0)
      End(p.pid);
    else if (p.endsAfterSlices > 0)
      slicesLeft_[p.pid] = p.endsAfterSlices;
    return true;
  }
  return false;
}

bool FakePlatform::ProcessRunning(int32_t processId) {
  return Alive(static_cast<uint32_t>(processId));
}

void FakePlatform::Pause(unsigned ms) {
  Log("pause " + std::to_string(ms));
  clock += ms;
}

void FakePlatform::WaitSlice(unsigned ms) {
  const std::string call = "slice " + std::to_string(ms);
  Log(call);
  clock += ms;
  std::vector<uint32_t> ending;
  for (auto& [pid, left] : slicesLeft_)
    if (--left == 0) ending.push_back(pid);
  for (uint32_t pid : ending) End(pid);
  Dispatch(call);
}

int FakePlatform::ShowMessageBox(const std::string& text, const std::string& title,
                                 unsigned flags) {
  const std::string call = "box " + text + " [" + title + ", " + std::to_string(flags) + "]";
  Log(call);
  Dispatch(call);
  return kIdOk;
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
  log_.Log("report " + ReplaceAll(text, "\n", " | "));
}

std::string Lines(const std::vector<std::string>& calls) {
  std::string text;
  for (const std::string& call : calls) text += call + "\n";
  return text;
}

}  // namespace tarn::test
