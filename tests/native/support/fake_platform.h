// A scripted stand-in for the operating system: a small machine of running processes that the
// control operations launch, list, signal and terminate, and a log of every call in order.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/control.h"
#include "core/platform.h"

namespace tarn::test {

class FakePlatform : public Platform {
 public:
  struct Process {
    Process(uint32_t pid, std::string path, std::string event = {}, int endsAfterSlices = 0,
            uint32_t parent = 0)
        : pid(pid), path(std::move(path)), event(std::move(event)),
          endsAfterSlices(endsAfterSlices), parent(parent) {}
    uint32_t pid;
    std::string path;
    std::string event;    // its shutdown event; empty: it has none
    int endsAfterSlices;  // once its event is set: 0 at once, n after n wait slices, -1 never
    uint32_t parent;      // ends together with that process
    uint64_t serial = 0;  // set when first held: tells this process from a later one of its id
  };
  struct Launch {
    int32_t pid = -1;     // -1: the launch fails
    bool stays = true;    // false: the process is gone before anyone looks
  };

  // What runs now, in the order the table lists it.
  std::vector<Process> processes;
  // Results of the coming launches; once used up, each launch succeeds with a new id from 100.
  std::deque<Launch> launches;
  // The launches cannot make their output files afresh (another program holds them).
  bool outputFilesHeld = false;
  bool commandResult = true;       // what RunCommandAndWait and RunShownAndWait report
  std::deque<int> boxAnswers;      // the coming message boxes' answers; then kIdOk
  bool terminated = false;
  std::map<uint32_t, int32_t> killFailures;  // pid -> error code a termination gives
  // pid -> image path: the process of that id ends just before it is held, and a stranger
  // launched from that path is given its id.
  std::map<uint32_t, std::string> reusedBeforeHold;
  // Drive letters that name another place ("S:" -> "C:\\real" for a substituted drive,
  // "Z:" -> "\\\\host\\share" for a mapped one): final paths and the image paths of the
  // processes launched from there name the place.
  std::map<std::string, std::string> drives;
  std::vector<std::string> missingFiles;  // full paths that have no final path (yet)
  // Whole paths whose final path names the file otherwise (a short 8.3 name, say).
  std::map<std::string, std::string> finalNames;
  std::vector<unsigned> exitBounds;       // the exit bound of every hook run, in order
  std::vector<PortListener> listeners;       // what TcpListeners reports (not logged)
  uint32_t clock = 0;                        // TickCount; pauses and slices advance it
  // appDir -> what ServerFactsOf reports (not logged); another folder's are the defaults, whose
  // mysqld.exe asks for no code page.
  std::map<std::string, ServerFacts> serverFacts;

  // Runs fn inside the occurrence-th call logged as `call` among those that dispatch window
  // messages (hook waits, message boxes, wait slices), as a nested timer tick or click would.
  void Nested(const std::string& call, std::function<void()> fn, int occurrence = 1);

  // Every call in order: "table", "launch <exe> args[..] dir[..] out[..]", "run-and-wait <command>",
  // "run-shown <command>",
  // "box <text> [<title>, <flags>]", "pause <ms>", "slice <ms>", "hold <pid>",
  // "signal <event>", "kill <pid>" (through the held process).
  std::vector<std::string> calls;
  void Log(const std::string& call) { calls.push_back(call); }

  bool Alive(uint32_t pid) const;
  // The image path the system would report for a process launched from path.
  std::string ImagePath(const std::string& path) const;

  int32_t RunProcess(const std::string& exePath, const std::optional<std::string>& workFolder,
                     const std::string& params, const std::string& outputFile) override;
  bool RunCommandAndWait(const std::string& commandLine, unsigned exitBoundMs) override;
  // Logged as "run-shown <command>"; reports commandResult.
  bool RunShownAndWait(const std::string& commandLine) override;
  // Full paths only for the processes of exeNames, as the real table gives them.
  TLpModuleInfoArray GetProcessList(const std::vector<std::string>& exeNames) override;
  std::vector<std::string> lastExeNames;  // what the last table was asked for
  bool SignalEvent(const std::string& name) override;
  void Pause(unsigned ms) override;
  void WaitSlice(unsigned ms) override;
  int ShowMessageBox(const std::string& text, const std::string& title,
                     unsigned flags) override;
  void ProcessMessages() override {}
  bool Terminated() const override { return terminated; }
  std::unique_ptr<HeldProcess> HoldProcess(uint32_t processId) override;
  std::string FullPathName(const std::string& path) override;
  std::optional<std::string> FinalPathName(const std::string& path) override;
  // Answers as FinalPathName, nothing for the paths in unanswered (a share that is gone); every
  // path asked is kept in boundedAsked, not logged.
  std::optional<std::string> FinalPathNameWithin(const std::string& path,
                                                 unsigned boundMs) override;
  std::vector<std::string> unanswered;
  std::vector<std::string> boundedAsked;
  std::vector<PortListener> TcpListeners() override { return listeners; }
  uint32_t TickCount() override { return clock; }
  ServerFacts ServerFactsOf(const std::string& appDir) override;
  // Logged as "probe <folder>": true for an existing folder that is not in unwritableFolders.
  bool CanCreateFilesIn(const std::string& folder) override;
  std::vector<std::string> unwritableFolders;
  // What UserTempFolder reports (not logged).
  std::optional<std::string> userTemp = "C:\\Users\\u\\AppData\\Local\\Temp\\";
  std::optional<std::string> UserTempFolder() override { return userTemp; }
  // The services that run now (not logged): the process each runs in and the services it
  // depends on, directly.
  struct Service {
    RunningService names;
    uint32_t pid = 0;
    std::vector<std::string> dependsOn;
  };
  std::vector<Service> services;
  std::vector<RunningService> RunningDependents(const std::string& name) override;
  std::vector<RunningService> ServicesInProcess(uint32_t processId) override;

 private:
  class Held;
  void Dispatch(const std::string& call);
  void End(uint32_t pid);

  struct Pending {
    std::string call;
    int occurrence;
    std::function<void()> fn;
  };
  std::vector<Pending> nested_;
  std::map<std::string, int> dispatched_;
  std::map<uint32_t, int> slicesLeft_;  // signalled processes that end after a few slices
  int32_t nextPid_ = 100;
  uint64_t nextSerial_ = 1;
};

// The main window's status controls, logged into the same call list:
// "look <server> <word>", "menu <server> on|off", "combined start=1 stop=0 restart=0[ toolbar]".
class FakeDisplay : public StatusDisplay {
 public:
  explicit FakeDisplay(FakePlatform& log) : log_(log) {}
  void ShowServerLook(ServerId id, const ServerLook& look) override;
  void ShowServerMenu(ServerId id, bool running) override;
  void ShowCombined(const CombinedState& state, CombinedTargets targets) override;
  // "busy <server> <word>" / "idle <server>", only when showsActivity is set, so that the
  // sequences of the operations read without them unless a test is about them.
  void ShowServerActivity(ServerId id, ServerActivity activity) override;
  // "report <text>" with the text's line break shown as " | ".
  void ReportServerStopped(ServerId id, const std::string& text) override;
  bool showsActivity = false;

 private:
  FakePlatform& log_;
};

// One line per call, for failure messages that read as a list.
std::string Lines(const std::vector<std::string>& calls);

}  // namespace tarn::test
