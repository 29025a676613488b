// What one status poll costs with a few hundred processes running, what the panel costs while
// it idles in the tray, and whether polling leaks handles. Run by hand after a build, in the
// project's Wine prefix:
//
//   scripts/wine-run build/win64/bench_poll.exe [stand-ins] [polls] [soak] [idle seconds]
//                                               [logs seconds]
//
// (defaults 200, 200, 10000, 60 and 20). It starts the stand-ins from this build's folder in a
// temporary folder, three of them placed as the servers, then times per poll, averaged:
//   a  the panel's detection: its table (one snapshot, paths read only for the servers' file
//      names) and the three server lookups
//   b  the whole table read through the module list only (where the image-name query is missing)
//   d  the whole table with every process opened for its path (the route before the snapshot)
//   c  a bare ToolHelp snapshot walk, the least any enumeration can cost
// and prints the ratios to c (goal for a: 1.1 at most). Then the idle run: tarnpanel.exe of
// this build, started in that folder so that the three servers are its own, then alone after it
// this program doing one snapshot walk a second; each one's CPU time over the same number of
// seconds and their ratio (goal: 1.3 at most); under Wine also the Wine server's time meanwhile.
// TARN_BENCH_INI adds lines to the panel's config.ini (say, "[MainWindow]\r\nHidden=1").
// Then the logs window: the panel again, its logs window open while a stand-in appends 1,000
// lines a second to Apache's error log, against a reference that reads the same appended bytes
// once a second, each for the logs seconds (goal: 2 at most); and the panel's resident memory
// as the lines go past the window's 20,000 (goal: flat once that many have come).
// Last the soak, that many detections in a row, with this process's handle count before and
// after. Everything it started is ended before it returns.
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/log_tail.h"
#include "core/platform_win32.h"
#include "core/process_table_win32.h"
#include "core/servers.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "panel/commands.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace {

using tarn::UniqueHandle;
using tarn::Utf8;
using tarn::Wide;

bool MakeFolders(const std::string& root, const std::string& relativeFile) {
  for (size_t i = relativeFile.find('\\'); i != std::string::npos;
       i = relativeFile.find('\\', i + 1)) {
    std::string part = root + relativeFile.substr(0, i);
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// The stand-ins and their folder; ended and deleted on every way out.
class Crowd {
 public:
  explicit Crowd(std::string dir) : dir_(std::move(dir)) {}
  ~Crowd() {
    for (auto& p : processes_) {
      TerminateProcess(p.Get(), 1);
      WaitForSingleObject(p.Get(), 5000);
    }
    processes_.clear();
    for (int i = 0; i < 50; ++i) {
      tarn::test::DeleteTree(dir_);
      if (GetFileAttributesW(Wide(dir_).c_str()) == INVALID_FILE_ATTRIBUTES) break;
      Sleep(100);
    }
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  const std::string& Dir() const { return dir_; }

  bool Place(const std::string& standin, const std::string& relative) {
    return MakeFolders(dir_, relative) &&
           CopyFileW(Wide(standin).c_str(), Wide(dir_ + relative).c_str(), FALSE);
  }

  bool Start(const std::string& relative) {
    // Ends by itself after six hours should this program be killed before it ends them.
    const std::string exe = dir_ + relative;
    return Launch(exe, "\"" + exe + "\" --standin-wait=21600000") != nullptr;
  }

  // Any program, ended with the stand-ins; its process handle, or nullptr.
  // Detached: a console of its own would add a console host process under Wine.
  HANDLE Launch(const std::string& exe, const std::string& commandLine) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = Wide(commandLine);
    if (!CreateProcessW(Wide(exe).c_str(), cmd.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS,
                        nullptr, Wide(dir_).c_str(), &si, &pi))
      return nullptr;
    CloseHandle(pi.hThread);
    processes_.emplace_back(pi.hProcess);
    return pi.hProcess;
  }

  size_t Count() const { return processes_.size(); }

 private:
  std::string dir_;
  std::vector<UniqueHandle> processes_;
};

double Now() {
  LARGE_INTEGER t, f;
  QueryPerformanceCounter(&t);
  QueryPerformanceFrequency(&f);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

size_t ToolHelpWalk() {
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  size_t n = 0;
  for (BOOL ok = Process32FirstW(snapshot.Get(), &entry); ok;
       ok = Process32NextW(snapshot.Get(), &entry))
    ++n;
  return n;
}

std::string ReadWhole(const std::string& path) {
  UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  if (!file) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  return text;
}

// Wine does not keep GetProcessTimes of another process up to date. There the Linux process behind
// it is found by its command line in /proc (reached through the Z: drive), and its time read
// from there. 0 when not found.
int LinuxPidOf(const std::string& marker) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int pid = 0;
  do {
    const int candidate = std::atoi(Utf8(found.cFileName).c_str());
    if (candidate <= 0) continue;
    std::string cmdline = ReadWhole("Z:\\proc\\" + Utf8(found.cFileName) + "\\cmdline");
    for (char& c : cmdline)
      if (c == '\0') c = ' ';
    if (cmdline.find(marker) != std::string::npos) pid = candidate;
  } while (pid == 0 && FindNextFileW(search, &found));
  FindClose(search);
  return pid;
}

// Summed over the process's threads: from schedstat in nanoseconds where the kernel keeps it,
// else from stat in ticks of 10 ms.
double LinuxCpuMs(int pid) {
  const std::string dir = "Z:\\proc\\" + std::to_string(pid) + "\\";
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(dir + "task\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    double ns = 0;
    bool any = false;
    do {
      if (std::atoi(Utf8(found.cFileName).c_str()) <= 0) continue;
      const std::string line = ReadWhole(dir + "task\\" + Utf8(found.cFileName) + "\\schedstat");
      if (line.empty()) continue;
      ns += std::atof(line.c_str());
      any = true;
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (any) return ns / 1e6;
  }
  const std::string stat = ReadWhole(dir + "stat");
  const size_t at = stat.rfind(')');
  if (at == std::string::npos) return -1;
  // Fields from the third (state) on; utime and stime are the 14th and 15th.
  std::vector<std::string> fields;
  size_t pos = at + 2;
  while (pos < stat.size() && fields.size() < 13) {
    size_t end = stat.find(' ', pos);
    if (end == std::string::npos) end = stat.size();
    fields.push_back(stat.substr(pos, end - pos));
    pos = end + 1;
  }
  if (fields.size() < 13) return -1;
  return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 10.0;
}

// User and kernel time of a process so far: from /proc where its Linux process was found.
double CpuMs(HANDLE process, int linuxPid) {
  if (linuxPid) return LinuxCpuMs(linuxPid);
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return -1;
  auto ms = [](const FILETIME& t) {
    return static_cast<double>((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) |
                               t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

// The reference of the logs run: the appended bytes of a log read once a second, and nothing
// more.
int ReadEachSecond(const std::string& path) {
  uint64_t offset = 0;
  std::string bytes;
  for (;;) {
    Sleep(1000);
    UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size)) continue;
    const uint64_t end = static_cast<uint64_t>(size.QuadPart);
    if (end <= offset) continue;
    LARGE_INTEGER from{};
    from.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(file.Get(), from, nullptr, FILE_BEGIN);
    bytes.resize(static_cast<size_t>(end - offset));
    DWORD got = 0;
    if (ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr))
      offset += got;
  }
}

// The reference of the idle run: the least a program that polls once a second can do.
int SnapshotEachSecond() {
  for (;;) {
    Sleep(1000);
    ToolHelpWalk();
  }
}

// What the panel's detection does: its table, then the three lookups.
int Detect(tarn::ServerControl& control) {
  control.DetectServers();
  int found = 0;
  for (tarn::ServerId id : tarn::kAllServers) found += control.IsRunning(id);
  return found;
}

// The Linux process of this prefix's Wine server (its environment names our WINEPREFIX), or 0.
int WineServerPid() {
  wchar_t prefix[MAX_PATH + 1] = {};
  if (!GetEnvironmentVariableW(L"WINEPREFIX", prefix, ARRAYSIZE(prefix))) return 0;
  const std::string wanted = "WINEPREFIX=" + Utf8(prefix) + '\0';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(L"Z:\\proc\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int pid = 0;
  do {
    if (std::atoi(Utf8(found.cFileName).c_str()) <= 0) continue;
    const std::string dir = "Z:\\proc\\" + Utf8(found.cFileName) + "\\";
    if (ReadWhole(dir + "cmdline").find("wineserver") == std::string::npos) continue;
    if (ReadWhole(dir + "environ").find(wanted) != std::string::npos)
      pid = std::atoi(Utf8(found.cFileName).c_str());
  } while (pid == 0 && FindNextFileW(search, &found));
  FindClose(search);
  return pid;
}

struct IdleCost {
  double own = 0;     // ms of CPU of the program itself
  double server = 0;  // ms of CPU of the Wine server meanwhile (0 where there is none)
};

// Starts a program, lets it settle, measures it for that many seconds, then ends it. The
// program is found in /proc by marker, a text of its command line.
bool MeasureIdle(Crowd& crowd, const std::string& exe, const std::string& commandLine,
                 const std::string& marker, DWORD settleMs, int seconds, int serverPid,
                 IdleCost& cost) {
  HANDLE process = crowd.Launch(exe, commandLine);
  if (!process) {
    std::printf("could not start %s (error %lu)\n", exe.c_str(), GetLastError());
    return false;
  }
  Sleep(settleMs);
  if (WaitForSingleObject(process, 0) != WAIT_TIMEOUT) {
    std::printf("%s ended while it settled\n", exe.c_str());
    return false;
  }
  const int linuxPid = LinuxPidOf(marker);
  const double own0 = CpuMs(process, linuxPid);
  const double server0 = serverPid ? LinuxCpuMs(serverPid) : 0;
  Sleep(static_cast<DWORD>(seconds) * 1000);
  cost.own = CpuMs(process, linuxPid) - own0;
  cost.server = serverPid ? LinuxCpuMs(serverPid) - server0 : 0;
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  return true;
}

// The panel idling in the tray, then alone after it the reference program, each for the same
// number of seconds: one after the other, so that the Wine server's time is either's own.
bool IdleRun(Crowd& crowd, int seconds) {
  const std::string panel = crowd.Dir() + "tarnpanel.exe";
  if (!CopyFileW(Wide(tarn::test::BinDir() + "tarnpanel.exe").c_str(), Wide(panel).c_str(),
                 FALSE)) {
    std::printf("no tarnpanel.exe in %s\n", tarn::test::BinDir().c_str());
    return false;
  }
  std::string ini = "[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n";
  wchar_t extra[512] = {};
  if (GetEnvironmentVariableW(L"TARN_BENCH_INI", extra, ARRAYSIZE(extra))) ini += Utf8(extra);
  UniqueHandle config(CreateFileW(Wide(crowd.Dir() + "config.ini").c_str(), GENERIC_WRITE, 0,
                                  nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!config || !WriteFile(config.Get(), ini.data(), static_cast<DWORD>(ini.size()), &written,
                            nullptr)) {
    std::printf("cannot write the panel's config.ini\n");
    return false;
  }
  config.Reset();
  wchar_t selfPath[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  const std::string self = Utf8(selfPath);
  // The folder on its command line tells this run's reference from any other.
  const std::string referenceMarker = "--snapshot-each-second " + crowd.Dir();
  const int serverPid = WineServerPid();

  IdleCost panelCost, referenceCost;
  // A pointer resting on a button costs the button's hot tracking (under Wine a check every
  // 10 ms); this measures the panel left alone.
  SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
  // The panel's start-up (windows, tray icon, first detection) is not counted.
  if (!MeasureIdle(crowd, panel, "\"" + panel + "\"", panel, 5000, seconds, serverPid,
                   panelCost) ||
      !MeasureIdle(crowd, self, "\"" + self + "\" " + referenceMarker,
                   referenceMarker, 2000, seconds, serverPid, referenceCost))
    return false;

  const auto ratio = [](double x, double y) { return y > 0 ? x / y : 0.0; };
  std::printf("idle, %d s each, the three servers running:\n", seconds);
  std::printf("  panel                    %6.1f ms CPU (%.2f %% of a core)", panelCost.own,
              panelCost.own / (seconds * 10.0));
  if (serverPid) std::printf(", Wine server %6.0f ms", panelCost.server);
  std::printf("\n  one snapshot a second    %6.1f ms CPU", referenceCost.own);
  if (serverPid) std::printf(",                     Wine server %6.0f ms", referenceCost.server);
  std::printf("\n  panel/reference = %.2f (goal 1.3 at most)", ratio(panelCost.own,
                                                                      referenceCost.own));
  if (serverPid)
    std::printf("   with the Wine server's time = %.2f",
                ratio(panelCost.own + panelCost.server,
                      referenceCost.own + referenceCost.server));
  std::printf("\n");
  return true;
}

// Resident memory of a Linux process in KiB (VmRSS), or -1.
long LinuxResidentKiB(int pid) {
  const std::string status = ReadWhole("Z:\\proc\\" + std::to_string(pid) + "\\status");
  const size_t at = status.find("VmRSS:");
  return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

// Resident memory of a process in KiB: from /proc under Wine, else from the system.
long ResidentKiB(HANDLE process, int linuxPid) {
  if (linuxPid) return LinuxResidentKiB(linuxPid);
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(process, &counters, sizeof counters)) return -1;
  return static_cast<long>(counters.WorkingSetSize / 1024);
}

struct MainWindowSearch {
  DWORD pid;
  HWND found;
};

BOOL CALLBACK FindPanelMain(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<MainWindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  wchar_t name[64] = {};
  GetClassNameW(window, name, ARRAYSIZE(name));
  if (owner == search->pid && std::wstring(name) == L"TTarnpanelMain") search->found = window;
  return search->found == nullptr;
}

// The panel's main window, once it exists; nullptr after timeoutMs.
HWND MainWindowOf(DWORD pid, int timeoutMs) {
  MainWindowSearch search{pid, nullptr};
  for (int waited = 0; waited <= timeoutMs; waited += 100) {
    EnumWindows(FindPanelMain, reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    Sleep(100);
  }
  return nullptr;
}

// The number of the last line the writing stand-in appended ("... standin line N").
unsigned long LinesWritten(const std::string& log) {
  const std::string last = tarn::LastLogLine(log);
  const size_t at = last.rfind(' ');
  return at == std::string::npos ? 0 : std::strtoul(last.c_str() + at + 1, nullptr, 10);
}

// The panel with its logs window open and a server that writes 1,000 lines a second, then the
// reference reading the same appended bytes for as long; then the panel's memory while lines
// come ten times as fast, up to 200,000. Needs IdleRun's panel and config.ini in the folder.
bool LogsRun(Crowd& crowd, int seconds) {
  const std::string panel = crowd.Dir() + "tarnpanel.exe";
  const std::string log = crowd.Dir() + "apache\\logs\\error.log";
  const std::string writer = crowd.Dir() + "writer\\w.exe";
  if (!MakeFolders(crowd.Dir(), "apache\\logs\\error.log") ||
      !crowd.Place(tarn::test::StandinPath(), "writer\\w.exe")) {
    std::printf("cannot place the log writer\n");
    return false;
  }
  const auto startWriter = [&](int linesPerTenth) {
    return crowd.Launch(writer, "\"" + writer + "\" --standin-wait=21600000 --standin-log-file=" +
                                    log + " --standin-log-every=100 --standin-log-lines=" +
                                    std::to_string(linesPerTenth));
  };
  HANDLE process = crowd.Launch(panel, "\"" + panel + "\"");
  if (!process) {
    std::printf("could not start the panel (error %lu)\n", GetLastError());
    return false;
  }
  HWND main = MainWindowOf(GetProcessId(process), 20000);
  if (!main) {
    std::printf("the panel's main window never came\n");
    return false;
  }
  HANDLE slowWriter = startWriter(100);
  Sleep(3000);
  PostMessageW(main, WM_COMMAND, panel::kCmdLogs, 0);
  Sleep(3000);  // the window's first read (the last 200 lines of each source) is not counted
  const int linuxPid = LinuxPidOf(panel);
  const double panel0 = CpuMs(process, linuxPid);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double panelMs = CpuMs(process, linuxPid) - panel0;

  wchar_t selfPath[MAX_PATH + 1] = {};
  GetModuleFileNameW(nullptr, selfPath, MAX_PATH);
  const std::string self = Utf8(selfPath);
  const std::string marker = "--read-each-second " + log;
  HANDLE reference = crowd.Launch(self, "\"" + self + "\" " + marker);
  Sleep(2000);
  const int referencePid = LinuxPidOf(marker);
  const double reference0 = CpuMs(reference, referencePid);
  Sleep(static_cast<DWORD>(seconds) * 1000);
  const double referenceMs = CpuMs(reference, referencePid) - reference0;
  TerminateProcess(reference, 1);
  TerminateProcess(slowWriter, 1);

  std::printf("logs window open, a server writing 1000 lines a second, %d s each:\n", seconds);
  std::printf("  panel                       %7.1f ms CPU\n", panelMs);
  std::printf("  appended bytes read each s  %7.1f ms CPU\n", referenceMs);
  std::printf("  panel/reference = %.2f (goal 2 at most)\n",
              referenceMs > 0 ? panelMs / referenceMs : 0.0);

  HANDLE fastWriter = startWriter(1000);
  std::printf("the panel's resident memory as lines come (10000 a second):\n");
  for (unsigned long next = 25000; next <= 200000; next += 25000) {
    for (int waited = 0; waited < 120000 && LinesWritten(log) < next; waited += 200) Sleep(200);
    Sleep(1500);  // the panel's poll has read them
    std::printf("  %6lu lines  %7ld KiB\n", LinesWritten(log), ResidentKiB(process, linuxPid));
  }
  TerminateProcess(fastWriter, 1);
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 10000);
  return true;
}

size_t CountInside(const tarn::TLpModuleInfoArray& table, const std::string& dir) {
  size_t n = 0;
  const std::string inside = tarn::LowerAscii(dir);
  for (const auto& e : table) n += tarn::LowerAscii(e.FileName).rfind(inside, 0) == 0;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--snapshot-each-second") return SnapshotEachSecond();
  if (argc > 2 && std::string(argv[1]) == "--read-each-second") return ReadEachSecond(argv[2]);
  const int standins = argc > 1 ? std::atoi(argv[1]) : 200;
  const int polls = argc > 2 ? std::atoi(argv[2]) : 200;
  const int soak = argc > 3 ? std::atoi(argv[3]) : 10000;
  const int idleSeconds = argc > 4 ? std::atoi(argv[4]) : 60;
  const int logsSeconds = argc > 5 ? std::atoi(argv[5]) : 20;

  const std::string standin = tarn::test::StandinPath();
  if (GetFileAttributesW(Wide(standin).c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no stand-in at %s; build the standin target first\n", standin.c_str());
    return 1;
  }
  SetEnvironmentVariableW(L"TARN_STANDIN_LOG", nullptr);  // the stand-ins log nowhere

  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(ARRAYSIZE(temp), temp);
  // Unique beyond this prefix: the idle run finds its programs by this folder in /proc.
  std::string dir = Utf8(temp) + "tarn-bench-" + std::to_string(GetCurrentProcessId()) +
                    "-" + std::to_string(GetTickCount());
  if (!CreateDirectoryW(Wide(dir).c_str(), nullptr)) {
    std::printf("cannot create %s\n", dir.c_str());
    return 1;
  }
  wchar_t longDir[MAX_PATH + 1];
  DWORD len = GetLongPathNameW(Wide(dir).c_str(), longDir, ARRAYSIZE(longDir));
  if (len > 0 && len <= MAX_PATH) dir = Utf8(std::wstring_view(longDir, len));
  Crowd crowd(dir + "\\");

  // The servers where the panel's built-in settings place them.
  tarn::Win32Platform platform;
  tarn::ServerControl control(platform, crowd.Dir());
  std::vector<std::string> names;
  for (tarn::ServerId id : tarn::kAllServers) names.push_back(tarn::Info(id).defaultExe);
  for (int i = static_cast<int>(names.size()); i < standins; ++i)
    names.push_back("crowd\\s" + std::to_string(i) + ".exe");
  names.resize(static_cast<size_t>(standins < 3 ? 3 : standins));

  std::printf("starting %zu stand-ins in %s\n", names.size(), crowd.Dir().c_str());
  const double startBegin = Now();
  for (const auto& n : names) {
    if (!crowd.Place(standin, n) || !crowd.Start(n)) {
      std::printf("could not start %s (error %lu)\n", n.c_str(), GetLastError());
      return 1;
    }
  }
  const tarn::ProcessTable processes;
  tarn::TLpModuleInfoArray table;
  for (int i = 0; i < 600; ++i) {  // up to a minute for the last ones to come up
    table = processes.Whole(tarn::ProcessNames::FullPath);
    if (CountInside(table, crowd.Dir()) >= crowd.Count()) break;
    Sleep(100);
  }
  std::printf("%zu of them running after %.0f ms; %zu processes in all\n",
              CountInside(table, crowd.Dir()), Now() - startBegin, table.size());

  // Interleaved, so that a drift of the machine's load touches all four alike.
  double a = 0, b = 0, c = 0, d = 0;
  int found = 0;
  size_t entries = 0, psapiEntries = 0, wholeEntries = 0, walked = 0;
  tarn::TLpModuleInfoArray psapiTable, wholeTable;
  for (int i = 0; i < polls; ++i) {
    const double t0 = Now();
    found = Detect(control);
    const double t1 = Now();
    psapiTable = processes.Whole(tarn::ProcessNames::FullPath, tarn::ProcessListMode::PsapiOnly);
    const double t2 = Now();
    walked = ToolHelpWalk();
    const double t3 = Now();
    wholeTable = processes.Whole(tarn::ProcessNames::FullPath);
    const double t4 = Now();
    a += t1 - t0;
    b += t2 - t1;
    c += t3 - t2;
    d += t4 - t3;
    entries = control.Processes()->size();
    psapiEntries = psapiTable.size();
    wholeEntries = wholeTable.size();
  }
  a /= polls;
  b /= polls;
  c /= polls;
  d /= polls;
  const auto ratio = [c](double x) { return c > 0 ? x / c : 0.0; };
  std::printf("%d-bit build; per poll, averaged over %d polls, %zu processes (%zu of them "
              "stand-ins) at the end:\n",
              static_cast<int>(sizeof(void*) * 8), polls, wholeTable.size(),
              CountInside(wholeTable, crowd.Dir()));
  std::printf("  a  the panel's detection      %8.3f ms  (%d of 3 servers found, %zu entries)\n",
              a, found, entries);
  std::printf("  b  module-list table          %8.3f ms  (%zu entries)\n", b, psapiEntries);
  std::printf("  d  every process opened       %8.3f ms  (%zu entries)\n", d, wholeEntries);
  std::printf("  c  bare ToolHelp walk         %8.3f ms  (%zu processes)\n", c, walked);
  std::printf("  a/c = %.2f (goal 1.1 at most)   b/c = %.2f   d/c = %.2f\n", ratio(a), ratio(b),
              ratio(d));

  if (idleSeconds > 0 && !IdleRun(crowd, idleSeconds)) return 1;
  if (idleSeconds > 0 && logsSeconds > 0 && !LogsRun(crowd, logsSeconds)) return 1;

  const unsigned long before = tarn::test::OwnHandleCount();
  const double soakBegin = Now();
  for (int i = 0; i < soak; ++i) Detect(control);
  const double soakMs = Now() - soakBegin;
  const unsigned long after = tarn::test::OwnHandleCount();
  std::printf("soak: %d detections in %.1f s; handles before %lu, after %lu%s\n", soak,
              soakMs / 1000.0, before, after, after > before ? "  GREW" : "");
  return after > before ? 2 : 0;
}
