#include "core/control.h"

#include <vector>

#include "core/settings.h"
#include "core/text.h"

namespace tarn {

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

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

}  // namespace

ServerLook LookOf(bool running) {
  if (running) return {"работает", Rgb(0, 128, 0), "Остановка"};
  return {"отключен", Rgb(255, 0, 0), "Запуск"};
}

CombinedState CombinedOf(bool apache, bool mySql, bool ftpServ) {
  const bool all = apache && mySql && ftpServ;
  const bool any = apache || mySql || ftpServ;
  return {!all, any, any};
}

std::string TrayTooltip(bool apache, bool mySql, bool ftpServ) {
  const bool running[] = {apache, mySql, ftpServ};
  std::string tip;
  for (ServerId id : kAllServers) {
    if (!tip.empty()) tip += '\n';
    tip += Info(id).shownAs;
    tip += ": ";
    tip += LookOf(running[static_cast<int>(id)]).word;
  }
  return tip;
}

ServerControl::ServerControl(Platform& platform, std::string appDir)
    : platform_(platform), appDir_(std::move(appDir)) {
  for (ServerId id : kAllServers) slots_[static_cast<int>(id)].exe = Info(id).defaultExe;
}

void ServerControl::ReadExecutables() {
  for (ServerId id : kAllServers) {
    const settings::TextKey key = settings::ServerExeKey(id);
    slots_[static_cast<int>(id)].exe = settings_ ? settings::Read(*settings_, key) : key.def;
  }
}

std::string ServerControl::ServerPath(ServerId id) const {
  return ResolveServerPath(appDir_, slots_[static_cast<int>(id)].exe);
}

bool& ServerControl::Running(ServerId id) { return slots_[static_cast<int>(id)].running; }
int32_t& ServerControl::Pid(ServerId id) { return slots_[static_cast<int>(id)].pid; }

std::shared_ptr<const TLpModuleInfoArray> ServerControl::TakeProcessTable() {
  auto table = std::make_shared<const TLpModuleInfoArray>(platform_.GetProcessList());
  processes_ = table;
  return table;
}

// The command line is read at every run so that an edit of config.ini counts at once.
void ServerControl::RunHook(const settings::TextKey& key) {
  if (!InitHostsEnabled) return;
  const std::string command = settings_ ? settings::Read(*settings_, key) : key.def;
  platform_.RunCommandAndWait(command);
}

void ServerControl::RestoreHosts() { RunHook(settings::kRestoreCommand); }

// A poll nested in the init hook or in the error box may change the flag; the flag is set
// after them, so this start's own result wins.
void ServerControl::StartServer(ServerId id) {
  const ServerInfo& info = Info(id);
  const bool isApache = id == ServerId::Apache;
  if (isApache) RunHook(settings::kInitCommand);

  const std::string path = ServerPath(id);
  std::optional<std::string> workFolder;
  if (info.ownWorkFolder) workFolder = ServerWorkFolder(path);
  const int32_t pid = platform_.RunProcess(path, workFolder, info.parameters);
  Pid(id) = pid;
  if (pid == -1) {
    platform_.MessageBox(info.launchFailure, kErrorTitle, kMbOk);
    Running(id) = false;
    if (isApache) RunHook(settings::kRestoreCommand);
  } else {
    Running(id) = true;
  }

  if (isApache) {
    platform_.Pause(kSettlePauseMs);
    // A server that died at once keeps its flag until the next poll; only the hosts go back.
    const auto table = TakeProcessTable();
    if (FindProcessByPath(*table, path) == -1) RunHook(settings::kRestoreCommand);
  } else {
    TakeProcessTable();
  }
}

// Every process of the server's path ends, the Apache child as well as its parent. MySQL and
// the Apache parent are first asked to shut down through their events, so that they can close
// their files; what still runs after kStopTimeoutMs is terminated. The Apache child has no
// event of its own: its parent ends it while shutting down, and terminating it first would
// only make the parent start a new one. So while any process of the server was signalled, the
// others are left alone too, and afterwards only those still running are terminated. With no
// process signalled (the FTP server, or a server without its event) all are terminated at once.
void ServerControl::StopServer(ServerId id) {
  if (id == ServerId::Apache) RunHook(settings::kRestoreCommand);

  // Our own reference: a poll nested in the wait below replaces Processes.
  const auto table = TakeProcessTable();
  const std::string path = ServerPath(id);
  std::vector<uint32_t> matches;
  for (const TLpModuleInfo& entry : *table)
    if (SamePath(entry.FileName, path)) matches.push_back(entry.ProcessID);

  std::vector<uint32_t> signalled;
  for (uint32_t pid : matches) {
    const std::string event = ShutdownEventName(id, pid);
    if (!event.empty() && platform_.SignalEvent(event)) signalled.push_back(pid);
  }

  if (!signalled.empty()) {
    auto anyRunning = [&] {
      for (uint32_t pid : signalled)
        if (platform_.ProcessRunning(static_cast<int32_t>(pid))) return true;
      return false;
    };
    for (unsigned waited = 0; waited < kStopTimeoutMs && anyRunning(); waited += kStopSliceMs)
      platform_.WaitSlice(kStopSliceMs);
  }

  for (uint32_t pid : matches) {
    const auto processId = static_cast<int32_t>(pid);
    if (!signalled.empty() && !platform_.ProcessRunning(processId)) {
      Running(id) = false;  // ended by its own shutdown
      continue;
    }
    if (platform_.KillProcess(processId) == 0) Running(id) = false;
  }

  TakeProcessTable();
}

void ServerControl::StartApache() { StartServer(ServerId::Apache); }
void ServerControl::StopApache() { StopServer(ServerId::Apache); }
void ServerControl::StartMySql() { StartServer(ServerId::MySql); }
void ServerControl::StopMySql() { StopServer(ServerId::MySql); }
void ServerControl::StartFtpServ() { StartServer(ServerId::FtpServ); }
void ServerControl::StopFtpServ() { StopServer(ServerId::FtpServ); }

void ServerControl::mnuStartAllClick() {
  for (ServerId id : kAllServers)
    if (!Running(id)) StartServer(id);
}

void ServerControl::mnuStopAllClick() {
  for (ServerId id : kAllServers)
    if (Running(id)) StopServer(id);
}

void ServerControl::mnuRestartAllClick() {
  for (ServerId id : kAllServers) {
    if (Running(id)) {
      StopServer(id);
      platform_.Pause(kSettlePauseMs);
    }
    StartServer(id);
  }
}

void ServerControl::RestartServer(ServerId id) {
  if (Running(id)) {
    StopServer(id);
    platform_.Pause(kSettlePauseMs);
    StartServer(id);
  }
  ShowState(id);
}

void ServerControl::mnuApacheRestartClick() { RestartServer(ServerId::Apache); }
void ServerControl::mnuMySqlRestartClick() { RestartServer(ServerId::MySql); }
void ServerControl::mnuFtpServRestartClick() { RestartServer(ServerId::FtpServ); }

void ServerControl::DetectServers() {
  const auto table = TakeProcessTable();
  for (ServerId id : kAllServers) {
    Pid(id) = FindProcessByPath(*table, ServerPath(id));
    Running(id) = Pid(id) != -1;
  }
}

void ServerControl::MainTimerTimer() {
  DetectServers();
  if (!display_) return;
  for (ServerId id : kAllServers) {
    display_->ShowServerLook(id, LookOf(Running(id)));
    display_->ShowServerMenu(id, Running(id));
  }
  display_->ShowCombined(CombinedOf(ApacheRunning(), MySqlRunning(), FtpServRunning()), true);
}

void ServerControl::ShowState(ServerId id) {
  if (display_) display_->ShowServerLook(id, LookOf(Running(id)));
  platform_.Pause(kSettlePauseMs);
}

void ServerControl::ShowApacheState() { ShowState(ServerId::Apache); }
void ServerControl::ShowMySqlState() { ShowState(ServerId::MySql); }
void ServerControl::ShowFtpServState() { ShowState(ServerId::FtpServ); }

std::string ServerControl::ShowStartupState() {
  for (ServerId id : kAllServers) {
    const bool running = Pid(id) != -1;
    Running(id) = running;
    if (display_) {
      display_->ShowServerLook(id, LookOf(running));
      display_->ShowServerMenu(id, running);
    }
  }
  if (display_)
    display_->ShowCombined(CombinedOf(ApacheRunning(), MySqlRunning(), FtpServRunning()), false);
  return TrayTooltip(ApacheRunning(), MySqlRunning(), FtpServRunning());
}

}  // namespace tarn
