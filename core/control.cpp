#include "core/control.h"

#include <optional>
#include <vector>

#include "core/bundle_move.h"
#include "core/config_write.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/fileio.h"
#include "core/log_tail.h"
#include "core/port_move.h"
#include "core/ports.h"
#include "core/settings.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr unsigned kSettlePauseMs = 500;  // after an Apache launch, in restarts, after a show
constexpr const char* kErrorTitle = "Ошибка";

// The clean-stop event a server listens on, or "" when it has none.
std::string ShutdownEventName(ServerId id, uint32_t pid) {
  switch (id) {
    case ServerId::MySql:
      return "MySQLShutdown" + std::to_string(pid);
    case ServerId::Apache:
      return "ap" + std::to_string(pid) + "_shutdown";
    case ServerId::FtpServ:
      break;
  }
  return {};
}

// The file name the table gives for that process id; empty when it is not listed.
std::string FileNameOf(const TLpModuleInfoArray& table, uint32_t pid) {
  for (const TLpModuleInfo& entry : table)
    if (entry.ProcessID == pid) return entry.FileName;
  return {};
}

}  // namespace

// Shows what runs for the length of one start or stop. An operation nested in another of the
// same server (a tray command during a hook) hands the outer one's word back when it ends.
class ServerControl::ActivityScope {
 public:
  ActivityScope(ServerControl& control, ServerId id, ServerActivity activity)
      : control_(control), id_(id), previous_(control.slots_[Index(id)].activity) {
    Set(activity);
  }
  ~ActivityScope() { Set(previous_); }
  ActivityScope(const ActivityScope&) = delete;
  ActivityScope& operator=(const ActivityScope&) = delete;

 private:
  void Set(ServerActivity activity) {
    control_.slots_[Index(id_)].activity = activity;
    if (control_.display_) control_.display_->ShowServerActivity(id_, activity);
  }
  ServerControl& control_;
  ServerId id_;
  ServerActivity previous_;
};

namespace {

// Holds busy_ for the time of one operation; an operation asked for meanwhile sees it set and
// is refused.
class BusyScope {
 public:
  explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
};

}  // namespace

ServerControl::ServerControl(Platform& platform, std::string appDir)
    : platform_(platform), appDir_(std::move(appDir)) {
  for (ServerId id : kAllServers) {
    Slot& slot = slots_[Index(id)];
    slot.exe = Info(id).defaultExe;
    slot.path = ResolveServerPath(appDir_, slot.exe);
  }
}

void ServerControl::ReadExecutables() {
  for (ServerId id : kAllServers) {
    const settings::TextKey key = settings::ServerExeKey(id);
    slots_[Index(id)].exe = settings_ ? settings::Read(*settings_, key) : key.def;
    ResolvePaths(id);
  }
}

// "apache/bin/httpd.exe", ".\apache\bin\..\bin\httpd.exe" and doubled backslashes all name
// one file, so they give one full path. The final path is what the system reports as a
// process's image on a substituted or mapped drive, where the full path keeps the letter.
void ServerControl::ResolvePaths(ServerId id) {
  Slot& slot = slots_[Index(id)];
  slot.path = platform_.FullPathName(ResolveServerPath(appDir_, slot.exe));
  const std::optional<std::string> finalName = platform_.FinalPathName(slot.path);
  slot.finalPath = finalName ? DosPathOfFinalName(*finalName) : std::string();
}

// A bundle under Program Files or on a read-only share has its temp folder, but the launch
// could not make a file in it, and the server would start with its words going nowhere.
void ServerControl::ChooseConsoleFolder(const std::string& fallbackPrefix) {
  const std::string bundleTemp = appDir_ + "temp\\";
  if (platform_.CanCreateFilesIn(bundleTemp)) {
    SetConsoleFolder(bundleTemp, "");
    return;
  }
  const std::optional<std::string> userTemp = platform_.UserTempFolder();
  if (userTemp && platform_.CanCreateFilesIn(*userTemp))
    SetConsoleFolder(*userTemp, fallbackPrefix);
  else
    SetConsoleFolder("", "");
}

std::string ServerControl::ConsolePath(ServerId id) const {
  if (consoleFolder_.empty()) return {};
  return consoleFolder_ + consolePrefix_ + ExtractExeName(slots_[Index(id)].path) + ".console.log";
}

std::optional<std::string> ServerControl::LogToShow(ServerId id) const {
  std::optional<std::string> log = ErrorLogPath(id, appDir_);
  std::string console = ConsolePath(id);
  if (!console.empty() && FileSizeOf(console).value_or(0) > 0 &&
      (!log || FileWriteTime(console) > FileWriteTime(*log)))
    return console;
  return log;
}

bool ServerControl::IsServerPath(ServerId id, const std::string& fileName) const {
  const Slot& slot = slots_[Index(id)];
  return SamePath(fileName, slot.path) ||
         (!slot.finalPath.empty() && SamePath(fileName, slot.finalPath));
}

int32_t ServerControl::FindServer(ServerId id, const TLpModuleInfoArray& table) const {
  for (const TLpModuleInfo& entry : table)
    if (IsServerPath(id, entry.FileName)) return static_cast<int32_t>(entry.ProcessID);
  return -1;
}

std::shared_ptr<const TLpModuleInfoArray> ServerControl::TakeProcessTable(
    std::vector<std::string> exeNames) {
  // The final path's name may differ from the stored one (a short 8.3 name, another case).
  for (ServerId id : kAllServers) {
    exeNames.push_back(ExtractExeName(ServerPath(id)));
    const std::string final = FinalServerPath(id);
    if (final.empty()) continue;
    std::string finalName = ExtractExeName(final);
    if (!SamePath(finalName, exeNames.back())) exeNames.push_back(std::move(finalName));
  }
  auto table = std::make_shared<const TLpModuleInfoArray>(platform_.GetProcessList(exeNames));
  processes_ = table;
  return table;
}

// The command line is read at every run so that an edit of config.ini counts at once. A hook
// still running when the program ends gets the time a server gets to stop cleanly.
void ServerControl::RunHook(const settings::TextKey& key) {
  if (!initHostsEnabled_) return;
  const std::string command = settings_ ? settings::Read(*settings_, key) : key.def;
  const uint32_t began = platform_.TickCount();
  const bool ok = platform_.RunCommandAndWait(command, kStopTimeoutMs);
  Tell(std::string("Команда ") + key.key + " (" + command + ") " +
       (ok ? "выполнена, код выхода 0" : "завершилась с ошибкой") + ", " +
       SecondsText(platform_.TickCount() - began));
}

void ServerControl::Tell(const std::string& text) {
  if (events_) events_->Add(text);
}

int ServerControl::ShowBox(const std::string& text, const std::string& title, unsigned flags) {
  const int answer = platform_.ShowMessageBox(text, title, flags);
  std::string told = (flags & kMbIconQuestion ? "Вопрос «" : "Окно «") + title + "»: " + text;
  if (flags & kMbYesNo) told += answer == kIdYes ? " — ответ: Да" : " — ответ: Нет";
  Tell(told);
  return answer;
}

void ServerControl::RestoreHosts() { RunHook(settings::kRestoreCommand); }

void ServerControl::Start(ServerId id) {
  if (busy_ || exiting_) return;
  BusyScope busy(busy_);
  StartServer(id);
}

void ServerControl::Stop(ServerId id) {
  if (busy_) return;
  BusyScope busy(busy_);
  StopServer(id);
}

// A poll nested in the init hook or in the error box may change the flag; the flag is set
// after them, so this start's own result wins.
void ServerControl::StartServer(ServerId id) {
  if (exiting_) return;
  const uint32_t began = platform_.TickCount();
  ActivityScope activity(*this, id, ServerActivity::Starting);
  const ServerInfo& info = Info(id);
  Slot& slot = slots_[Index(id)];
  const bool isApache = id == ServerId::Apache;
  // ravelto may have rewritten the configuration the server then reads; the exit may have
  // begun while it ran.
  OfferRelocation(id);
  if (exiting_) return;
  if (isApache) {
    RunHook(settings::kInitCommand);
    // The exit began while the hook ran: Apache would outlive the panel. The hosts go back as
    // after a launch that failed.
    if (exiting_) {
      RunHook(settings::kRestoreCommand);
      return;
    }
  }

  const std::string path = ServerPath(id);
  // Ports are read after the init hook, which may have rewritten the configuration. A server
  // whose port another program holds would only die at once, or run deaf beside the other one.
  std::optional<HeldPort> held = FindHeldPort(id);
  // A box the offer showed already told the user why nothing starts.
  bool told = false;
  if (held) {
    const PortMove move = OfferPortMove(id, *held);
    told = move == PortMove::Declined || move == PortMove::Failed;
    if (move == PortMove::Moved) held = FindHeldPort(id);
  }
  const std::string conflict = held ? held->text : std::string();
  std::optional<std::string> workFolder;
  if (info.ownWorkFolder) workFolder = ServerWorkFolder(path);
  slot.launchLog = ErrorLogPath(id, appDir_);
  slot.launchLogSize = slot.launchLog ? FileSizeOf(*slot.launchLog).value_or(0) : 0;
  slot.launchConsole = ConsolePath(id);
  slot.launchConsoleTime =
      slot.launchConsole.empty() ? std::nullopt : FileWriteTime(slot.launchConsole);
  const int32_t pid =
      conflict.empty() ? platform_.RunProcess(path, workFolder, info.parameters, slot.launchConsole)
                       : -1;
  slot.pid = pid;
  if (pid == -1) {
    std::string text = info.launchFailure;
    if (!conflict.empty()) text += "\n" + conflict;
    Tell(conflict.empty() ? std::string(info.shownAs) + " не запустился"
                          : "Запуск " + std::string(info.shownAs) + " отклонён: " + conflict);
    if (!told) ShowBox(text, kErrorTitle, kMbOk);
    slot.running = false;
    if (isApache) RunHook(settings::kRestoreCommand);
  } else {
    slot.running = true;
    // Missing when the paths were read: the file exists now.
    if (slot.finalPath.empty()) ResolvePaths(id);
    slot.ownStop = false;
    slot.launched = true;
    slot.launchedAt = platform_.TickCount();
    Tell(std::string(info.shownAs) + " запущен, " + SecondsText(slot.launchedAt - began));
  }

  if (isApache) {
    platform_.Pause(kSettlePauseMs);
    // A server that died at once keeps its flag until the next poll; only the hosts go back.
    const auto table = TakeProcessTable();
    if (FindServer(id, *table) == -1) RunHook(settings::kRestoreCommand);
  } else {
    TakeProcessTable();
  }
}

// Asked once in a run, whatever the answer: it holds for both servers, and a "Нет" that came
// back at every start would only stand in the way. ravelto shows its own windows and its
// completion box, so the wait has no bound of its own.
void ServerControl::OfferRelocation(ServerId id) {
  if (relocationAsked_) return;
  const BundleMove move = FindBundleMove(platform_, id, appDir_);
  if (move.from.empty()) return;
  relocationAsked_ = true;
  const std::string configurator = appDir_ + "ravelto.exe";
  const bool found = FileExists(configurator);
  if (ShowBox(MovedText(move, found), "Tarnwick",
              found ? kMbYesNo | kMbIconQuestion : kMbOk | kMbIconInformation) == kIdYes)
    platform_.RunShownAndWait("\"" + configurator + "\" -a");
}

// Every process of the server's path ends, the Apache child as well as its parent. MySQL and
// the Apache parent are first asked to shut down through their events, so that they can close
// their files; what still runs after kStopTimeoutMs is terminated. The Apache child has no
// event of its own: its parent ends it while shutting down, and terminating it first would
// only make the parent start a new one. So while any process of the server was signalled, the
// others are left alone too, and afterwards only those still running are terminated. With no
// process signalled (the FTP server, or a server without its event) all are terminated at once.
//
// Each process is held open from before the signal, and waited on and terminated through that
// handle: an id that ended during the wait may already name a stranger's new process. A
// process that cannot be held is left alone, as terminating it could not succeed either, and
// so is one whose image, read through the held handle, is not the server's (or cannot be read).
void ServerControl::StopServer(ServerId id) {
  ActivityScope activity(*this, id, ServerActivity::Stopping);
  const uint32_t began = platform_.TickCount();
  Slot& slot = slots_[Index(id)];
  slot.ownStop = true;
  slot.launched = false;
  if (id == ServerId::Apache) RunHook(settings::kRestoreCommand);

  // Our own reference: a poll nested in the wait below replaces Processes.
  const auto table = TakeProcessTable();
  struct Match {
    uint32_t pid;
    std::unique_ptr<HeldProcess> process;
    bool signalled = false;
  };
  std::vector<Match> matches;
  for (const TLpModuleInfo& entry : *table) {
    if (!IsServerPath(id, entry.FileName)) continue;
    auto process = platform_.HoldProcess(entry.ProcessID);
    if (!process) continue;
    // The server may have ended between the table and the hold, and its id gone to another
    // program: only a process whose own image is still the server's is stopped.
    const std::optional<std::string> image = process->ImagePath();
    if (image && IsServerPath(id, *image))
      matches.push_back({entry.ProcessID, std::move(process)});
  }

  bool anySignalled = false;
  for (Match& match : matches) {
    const std::string event = ShutdownEventName(id, match.pid);
    match.signalled = !event.empty() && platform_.SignalEvent(event);
    anySignalled = anySignalled || match.signalled;
  }

  if (anySignalled) {
    auto anyRunning = [&] {
      for (Match& match : matches)
        if (match.signalled && match.process->Running()) return true;
      return false;
    };
    for (unsigned waited = 0; waited < kStopTimeoutMs && anyRunning(); waited += kStopSliceMs)
      platform_.WaitSlice(kStopSliceMs);
  }

  bool terminated = false;
  for (Match& match : matches) {
    if (anySignalled && !match.process->Running()) {
      slot.running = false;  // ended by its own shutdown
      continue;
    }
    if (match.process->Terminate() == 0) {
      slot.running = false;
      terminated = true;
    }
  }

  TakeProcessTable();
  const std::string took = SecondsText(platform_.TickCount() - began);
  const std::string name = Info(id).shownAs;
  if (slot.running)
    Tell("Не удалось остановить " + name + ", " + took);
  else if (terminated && anySignalled)
    Tell(name + " остановлен принудительно после ожидания, " + took);
  else
    Tell(name + " остановлен, " + took);
}

void ServerControl::StartAll() {
  if (busy_) return;
  BusyScope busy(busy_);
  for (ServerId id : kAllServers)
    if (!exiting_ && !IsRunning(id)) StartServer(id);
}

// Goes on when the exit begins meanwhile: stopping is what the exit may still do.
void ServerControl::StopAll() {
  if (busy_) return;
  BusyScope busy(busy_);
  for (ServerId id : kAllServers)
    if (IsRunning(id)) StopServer(id);
}

void ServerControl::RestartAll() {
  if (busy_) return;
  BusyScope busy(busy_);
  for (ServerId id : kAllServers) {
    if (exiting_) return;
    if (IsRunning(id)) {
      StopServer(id);
      platform_.Pause(kSettlePauseMs);
    }
    StartServer(id);
  }
}

void ServerControl::Restart(ServerId id) {
  if (busy_) return;
  BusyScope busy(busy_);
  if (IsRunning(id)) {
    const uint32_t began = platform_.TickCount();
    StopServer(id);
    platform_.Pause(kSettlePauseMs);
    StartServer(id);
    const std::string name = Info(id).shownAs;
    Tell((IsRunning(id) ? name + " перезапущен, " : "Не удалось перезапустить " + name + ", ") +
         SecondsText(platform_.TickCount() - began));
  }
  ShowState(id);
}

void ServerControl::DetectServers() {
  const auto table = TakeProcessTable();
  for (ServerId id : kAllServers) {
    Slot& slot = slots_[Index(id)];
    slot.pid = FindServer(id, *table);
    slot.running = slot.pid != -1;
    // Seen running again after a stop of ours (that failed, or a start by hand): a later end
    // is its own. Not while the stop still waits for it.
    if (slot.running && slot.activity == ServerActivity::Idle) slot.ownStop = false;
  }
}

void ServerControl::FirstDetection(bool autoStart) {
  DetectServers();
  if (autoStart) StartAll();
}

void ServerControl::ShowCombined(CombinedTargets targets) {
  display_->ShowCombined(CombinedOf(IsRunning(ServerId::Apache), IsRunning(ServerId::MySql),
                                    IsRunning(ServerId::FtpServ)),
                         targets);
}

void ServerControl::Poll() {
  std::array<bool, 3> wasRunning{};
  for (ServerId id : kAllServers) wasRunning[Index(id)] = IsRunning(id);
  DetectServers();
  if (display_) {
    for (ServerId id : kAllServers) {
      display_->ShowServerLook(id, LookOf(IsRunning(id)));
      display_->ShowServerMenu(id, IsRunning(id));
    }
    ShowCombined(CombinedTargets::TrayAndToolbar);
    ReportUnexpectedStops(wasRunning);
  }
  // After the report: a stopped server's last words are read from the file as it wrote it.
  for (const Slot& slot : slots_)
    if (slot.launched && !slot.launchConsole.empty())
      KeepFileEnd(slot.launchConsole, kConsoleCapBytes, kConsoleKeptBytes);
}

// Only a poll reports: the flags it compares were set by the last poll or operation, so a
// server is reported once, when its flag falls without a stop of ours.
void ServerControl::ReportUnexpectedStops(const std::array<bool, 3>& wasRunning) {
  for (ServerId id : kAllServers) {
    Slot& slot = slots_[Index(id)];
    if (!wasRunning[Index(id)] || slot.running || slot.ownStop) continue;
    const bool justLaunched =
        slot.launched && platform_.TickCount() - slot.launchedAt < kStartupWindowMs;
    std::string text = std::string(Info(id).shownAs) +
                       (justLaunched ? " не запустился" : " остановлен неожиданно");
    const std::string cause = StopCause(id);
    if (!cause.empty()) text += "\n" + cause;
    Tell(ReplaceAll(text, "\n", ": "));
    display_->ReportServerStopped(id, text);
  }
}

std::optional<ServerControl::HeldPort> ServerControl::FindHeldPort(ServerId id) {
  std::vector<PortListener> listeners = platform_.TcpListeners();
  if (listeners.empty()) return std::nullopt;
  std::shared_ptr<const TLpModuleInfoArray> table;
  for (const ListenEndpoint& wanted : ServerListens(id, appDir_)) {
    for (const PortListener& listener : listeners) {
      if (!Blocks(listener, wanted)) continue;
      if (!table) table = TakeProcessTable();
      const std::string holder = FileNameOf(*table, listener.ownerPid);
      if (listener.ownerPid != 0 && IsServerPath(id, holder)) continue;
      // The table reads full paths for the servers' file names only; the holder's is read now.
      // "UNKNOWN": its path could not be read just now, and would not be read again.
      if (!holder.empty() && holder != "UNKNOWN" && holder.find('\\') == std::string::npos)
        table = TakeProcessTable({holder});
      HeldPort held;
      held.port = wanted.port;
      std::vector<RunningService> services;
      switch (HolderServicesOf(listener.ownerPid, FileNameOf(*table, listener.ownerPid))) {
        case HolderServices::HttpDependents:
          services = platform_.RunningDependents(kHttpService);
          break;
        case HolderServices::InProcess:
          services = platform_.ServicesInProcess(listener.ownerPid);
          break;
        case HolderServices::None:
          break;
      }
      held.text = BusyPortText(wanted.port, PortOwnerText(listener.ownerPid, *table) +
                                                HolderServicesText(services));
      held.listeners = std::move(listeners);
      return held;
    }
  }
  return std::nullopt;
}

std::string ServerControl::PortConflict(ServerId id) {
  const std::optional<HeldPort> held = FindHeldPort(id);
  return held ? held->text : std::string();
}

namespace {

// The move is told by the panel's own boxes; the plan of one server's file misses none.
class SilentReport : public ApplyReport {
 public:
  void MissingFile(const std::string&) override {}
  void Refused(const std::string&) override {}
  void Completed() override {}
};

}  // namespace

ServerControl::PortMove ServerControl::OfferPortMove(ServerId id, const HeldPort& held) {
  if (id != ServerId::Apache && id != ServerId::MySql) return PortMove::NotOffered;
  const uint16_t port = ChooseFreePort(id, held.port, ServerListens(id, appDir_),
                                       ConfiguredPorts(id, appDir_), held.listeners);
  // The held port named by no line (Apache's 80 without a Listen): nothing to move.
  if (port == 0 || PlanPortMove(id, appDir_, held.port, port).files.empty())
    return PortMove::NotOffered;
  const std::string text = std::string(Info(id).launchFailure) + "\n" + held.text + "\n\n" +
                           PortMoveQuestion(id, port);
  if (ShowBox(text, kErrorTitle, kMbYesNo | kMbIconQuestion) != kIdYes) return PortMove::Declined;
  if (exiting_) return PortMove::Declined;
  try {
    // Planned again: the files may have changed while the box waited.
    const ApplyPlan plan = PlanPortMove(id, appDir_, held.port, port);
    if (plan.files.empty()) return PortMove::NotOffered;
    SilentReport report;
    WritePlan(plan, report);
    // The log is a record, not a condition of the move.
    AppendToLog(appDir_, RunLogText(plan, LocalTimeText()));
  } catch (const AppError& error) {
    ShowBox(error.what(), kErrorTitle, kMbOk | kMbIconError);
    return PortMove::Failed;
  }
  Tell(std::string(Info(id).shownAs) + " перенесён с порта " + std::to_string(held.port) +
       " на порт " + std::to_string(port));
  return PortMove::Moved;
}

// After a launch of this run, only what the server wrote since counts: an old line of the log
// would name the cause of an earlier failure. A log that is another file than at the launch
// (a newer MySQL .err) is new as a whole.
std::string ServerControl::StopCause(ServerId id) {
  std::string cause = PortConflict(id);
  if (!cause.empty()) return cause;
  // What a server prints before it opens its log (a configuration error) is its own last word;
  // the file is made anew at each launch, so all of it is of this one, unless the launch could
  // not make it (then it was not written since).
  const Slot& slot = slots_[Index(id)];
  if (slot.launched && !slot.launchConsole.empty() &&
      FileWriteTime(slot.launchConsole) != slot.launchConsoleTime) {
    cause = LastLogLine(slot.launchConsole);
    if (!cause.empty()) return cause;
  }
  const std::optional<std::string> log = ErrorLogPath(id, appDir_);
  if (!log) return {};
  const bool sameLog = slot.launched && slot.launchLog && SamePath(*slot.launchLog, *log);
  return LastLogLine(*log, sameLog ? slot.launchLogSize : 0);
}

void ServerControl::ShowState(ServerId id) {
  if (display_) display_->ShowServerLook(id, LookOf(IsRunning(id)));
  platform_.Pause(kSettlePauseMs);
}

std::string ServerControl::ShowStartupState() {
  for (ServerId id : kAllServers) {
    Slot& slot = slots_[Index(id)];
    slot.running = slot.pid != -1;
    if (display_) {
      display_->ShowServerLook(id, LookOf(slot.running));
      display_->ShowServerMenu(id, slot.running);
    }
  }
  if (display_) ShowCombined(CombinedTargets::TrayOnly);
  return TrayTooltip(IsRunning(ServerId::Apache), IsRunning(ServerId::MySql),
                     IsRunning(ServerId::FtpServ));
}

}  // namespace tarn
