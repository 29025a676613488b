// A stand-in for the bundle's servers and scripts in tests. Copied into a test bundle as
// httpd.exe, mysqld.exe, SlimFTPd.exe or php.exe, it takes the role its file name gives it:
// mysqld.exe creates the event "MySQLShutdown<pid>", httpd.exe the event "ap<pid>_shutdown",
// and either ends cleanly (exit code 0) when its event is set. The others create no event.
//
// Each start appends one line, in UTF-8, to the file named by TARN_STANDIN_LOG (no variable, no
// log):
//   event TAB pid TAB exe path TAB current folder TAB command line CR LF
// with '%', TAB, CR and LF in a field written as %25, %09, %0D, %0A. Events: "start",
// "clean-exit" (its shutdown event was set), "timed-exit" (its wait ran out), "child-failed",
// "listen-failed" (its port could not be had; it then exits with code 3), "console-window"
// (just before "start": it was given a console window, shown or hidden).
//
// Options, one "key=value" per line, come from <exe name without extension>.standin beside the
// executable, and from "--standin-key=value" words on the command line (which win):
//   exit=N          log the start, then exit at once with code N
//   wait=MS         run MS milliseconds, then exit 0 (default: run until ended)
//   child=1         start one child copy of itself, as Apache's parent does; the parent ends
//                   the child cleanly before it ends cleanly itself
//   ignore-event=1  create the shutdown event but never react to it
//   listen=PORT     hold a listening TCP socket on 127.0.0.1:PORT while it runs
//   listen-address=A  the IPv4 address that listen= holds instead of 127.0.0.1
//   stdout=TEXT     write TEXT and CR LF on its standard output, first of all
//   stderr=TEXT     the same on its standard error, after stdout's
//   stderr-bytes=N  whole numbered lines (letters beyond ASCII in them), N bytes or a line's
//                   part more, on its standard error before stderr's line
//   chatter=N       after "start", such lines on its standard output in writes of about
//                   64 KiB with a short pause between, then the line "chatter ends"; then logs
//                   "chatter-done" and goes on as without it
//   write-handle=N  write a line through the handle of that value, as a handle its starter
//                   had open would be if it had been inherited; logs "handle-written" or
//                   "handle-refused" (before "start")
//   log-file=PATH   while it runs, append "[time] [notice] standin line N" lines to PATH (from
//                   its current folder when relative), as a server writes its error log:
//   log-every=MS    every MS milliseconds (default 500),
//   log-lines=N     N lines at a time in one write (default 1)
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "core/wide_win32.h"
#include "core/win32_handle.h"

namespace {

using Handle = tarn::UniqueHandle;
using tarn::Utf8;
using tarn::Wide;

struct Self {
  DWORD pid = GetCurrentProcessId();
  std::string exe;
  std::string commandLine;
  std::string workDir;
  std::string logPath;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Escape(const std::string& field) {
  std::string out;
  for (char c : field) {
    switch (c) {
      case '%': out += "%25"; break;
      case '\t': out += "%09"; break;
      case '\r': out += "%0D"; break;
      case '\n': out += "%0A"; break;
      default: out += c;
    }
  }
  return out;
}

// One WriteFile on an append-only handle per line, under a mutex that every stand-in shares:
// Wine appends by writing at the size it reads first, so two stand-ins appending at the same
// moment could write at the same place and one line would be lost.
void Log(const Self& self, const char* event) {
  if (self.logPath.empty()) return;
  std::string line = Escape(event) + "\t" + std::to_string(self.pid) + "\t" + Escape(self.exe) +
                     "\t" + Escape(self.workDir) + "\t" + Escape(self.commandLine) + "\r\n";
  Handle writers(CreateMutexW(nullptr, FALSE, L"TarnStandinLogWriters"));
  const bool held = writers && WaitForSingleObject(writers.Get(), 10000) != WAIT_TIMEOUT;
  for (int attempt = 0; attempt < 50; ++attempt) {
    Handle f(CreateFileW(Wide(self.logPath).c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (f) {
      DWORD written = 0;
      WriteFile(f.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      break;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) break;
    Sleep(10);  // a reader without write sharing holds it for a moment
  }
  if (held) ReleaseMutex(writers.Get());
}

// The lines a server writes to its log while it runs (log-file=).
class LogWriter {
 public:
  LogWriter(const std::string& path, DWORD everyMs, unsigned lines)
      : everyMs_(everyMs ? everyMs : 500), lines_(lines ? lines : 1) {
    if (path.empty()) return;
    file_.Reset(CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  bool Writing() const { return static_cast<bool>(file_); }
  DWORD EveryMs() const { return everyMs_; }
  void Write() {
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    char time[32];
    wsprintfA(time, "%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond,
              now.wMilliseconds);
    std::string text;
    for (unsigned i = 0; i < lines_; ++i)
      text += std::string("[") + time + "] [notice] standin line " + std::to_string(++written_) +
              "\r\n";
    DWORD done = 0;
    WriteFile(file_.Get(), text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
  }

 private:
  Handle file_;
  DWORD everyMs_;
  unsigned lines_;
  uint64_t written_ = 0;
};

// Waits up to waitMs (INFINITE: for ever) for event (none: only the time), writing the log
// meanwhile; WAIT_OBJECT_0 when the event was set.
DWORD WaitWriting(HANDLE event, DWORD waitMs, LogWriter& log) {
  if (!log.Writing()) {
    if (!event) {
      Sleep(waitMs);
      return WAIT_TIMEOUT;
    }
    return WaitForSingleObject(event, waitMs);
  }
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const ULONGLONG waited = GetTickCount64() - start;
    if (waitMs != INFINITE && waited >= waitMs) return WAIT_TIMEOUT;
    DWORD slice = log.EveryMs();
    if (waitMs != INFINITE && waitMs - waited < slice) slice = static_cast<DWORD>(waitMs - waited);
    const DWORD r = event ? WaitForSingleObject(event, slice) : (Sleep(slice), WAIT_TIMEOUT);
    if (r != WAIT_TIMEOUT) return r;
    log.Write();
  }
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

void AddOption(std::map<std::string, std::string>& options, const std::string& item) {
  std::string text = Trim(item);
  if (text.empty()) return;
  size_t eq = text.find('=');
  if (eq == std::string::npos)
    options[Lower(text)] = "1";
  else
    options[Lower(Trim(text.substr(0, eq)))] = Trim(text.substr(eq + 1));
}

void ReadOptionsFile(const std::string& path, std::map<std::string, std::string>& options) {
  Handle f(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return;
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(f.Get(), buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    AddOption(options, text.substr(start, end == std::string::npos ? std::string::npos
                                                                   : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

constexpr char kPrefix[] = "--standin-";

void ReadCommandLineOptions(const std::string& commandLine,
                            std::map<std::string, std::string>& options) {
  const size_t prefixLen = sizeof kPrefix - 1;
  for (size_t at = commandLine.find(kPrefix); at != std::string::npos;
       at = commandLine.find(kPrefix, at + prefixLen)) {
    size_t begin = at + prefixLen;
    size_t end = commandLine.find_first_of(" \t\"", begin);
    AddOption(options, commandLine.substr(begin, end == std::string::npos ? std::string::npos
                                                                          : end - begin));
  }
}

std::string Option(const std::map<std::string, std::string>& options, const char* key) {
  auto it = options.find(key);
  return it == options.end() ? std::string() : it->second;
}

std::string ChildEventName(DWORD childPid) { return "TarnStandinChild" + std::to_string(childPid); }

// The event a child of ours waits on; created before the child runs, so it cannot miss it.
struct Child {
  Handle process;
  Handle stop;
};

bool StartChild(const Self& self, Child& child) {
  std::wstring cmd = Wide("\"" + self.exe + "\" --standin-is-child=1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Detached, as the parent may have no console to share; no console host is started for it.
  if (!CreateProcessW(Wide(self.exe).c_str(), cmd.data(), nullptr, nullptr, FALSE,
                      CREATE_SUSPENDED | DETACHED_PROCESS, nullptr, nullptr, &si, &pi))
    return false;
  child.process.Reset(pi.hProcess);
  Handle thread(pi.hThread);
  child.stop.Reset(CreateEventW(nullptr, TRUE, FALSE, Wide(ChildEventName(pi.dwProcessId)).c_str()));
  if (!child.stop) {
    TerminateProcess(pi.hProcess, 1);
    child.process.Reset(nullptr);
    return false;
  }
  ResumeThread(pi.hThread);
  return true;
}

void EndChild(Child& child) {
  if (!child.process) return;
  SetEvent(child.stop.Get());
  WaitForSingleObject(child.process.Get(), 10000);
}

int RunChild(const Self& self) {
  Handle stop(OpenEventW(SYNCHRONIZE, FALSE, Wide(ChildEventName(self.pid)).c_str()));
  if (!stop) stop.Reset(CreateEventW(nullptr, TRUE, FALSE, Wide(ChildEventName(self.pid)).c_str()));
  if (!stop) return 2;
  WaitForSingleObject(stop.Get(), INFINITE);
  Log(self, "clean-exit");
  return 0;
}

// Whole numbered lines, at least bytes of them, of two-byte letters, so that a cut by bytes alone
// would split a letter; in writes of about 64 KiB, pauseMs apart.
void WriteLines(HANDLE out, uint64_t bytes, DWORD pauseMs) {
  std::string piece;
  uint64_t done = 0;
  for (unsigned number = 0; done < bytes; ++number) {
    piece += "[notice] Загрузка модуля " + std::to_string(number) + "\r\n";
    if (piece.size() < 64 * 1024 && done + piece.size() < bytes) continue;
    DWORD written = 0;
    if (!WriteFile(out, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr)) return;
    done += piece.size();
    piece.clear();
    if (pauseMs) Sleep(pauseMs);
  }
}

// A listening socket on one address only (the loopback address unless given), as a server
// holding its port; kept open until the process ends.
bool ListenOn(unsigned short port, const std::string& ipv4) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = ipv4.empty() ? htonl(INADDR_LOOPBACK) : inet_addr(ipv4.c_str());
  if (address.sin_addr.s_addr == INADDR_NONE) {
    closesocket(s);
    return false;
  }
  // Exclusive, as a server that must not share its port.
  BOOL exclusive = TRUE;
  setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
             sizeof exclusive);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, 4) != 0) {
    closesocket(s);
    return false;
  }
  return true;
}

}  // namespace

int main() {
  Self self;
  std::wstring buf(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  self.exe = Utf8(std::wstring_view(buf.data(), n));
  self.commandLine = Utf8(GetCommandLineW());
  n = GetCurrentDirectoryW(static_cast<DWORD>(buf.size()), buf.data());
  self.workDir = Utf8(std::wstring_view(buf.data(), n));
  if (!self.workDir.empty() && self.workDir.back() != '\\') self.workDir += '\\';
  n = GetEnvironmentVariableW(L"TARN_STANDIN_LOG", buf.data(), static_cast<DWORD>(buf.size()));
  if (n > 0 && n < buf.size()) self.logPath = Utf8(std::wstring_view(buf.data(), n));

  const size_t slash = self.exe.rfind('\\');
  const std::string fileName = self.exe.substr(slash == std::string::npos ? 0 : slash + 1);
  const size_t dot = self.exe.rfind('.');
  const std::string stem =
      dot != std::string::npos && (slash == std::string::npos || dot > slash)
          ? self.exe.substr(0, dot)
          : self.exe;

  std::map<std::string, std::string> options;
  ReadOptionsFile(stem + ".standin", options);
  if (self.commandLine.find(kPrefix) != std::string::npos)
    ReadCommandLineOptions(self.commandLine, options);

  for (const auto& [key, stdHandle] : {std::pair<const char*, DWORD>{"stdout", STD_OUTPUT_HANDLE},
                                        std::pair<const char*, DWORD>{"stderr", STD_ERROR_HANDLE}}) {
    const std::string text = Option(options, key);
    if (std::string(key) == "stderr" && !Option(options, "stderr-bytes").empty())
      WriteLines(GetStdHandle(stdHandle),
                 std::strtoull(Option(options, "stderr-bytes").c_str(), nullptr, 10), 0);
    if (text.empty()) continue;
    const std::string line = text + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(stdHandle), line.data(), static_cast<DWORD>(line.size()), &written,
              nullptr);
  }
  if (!Option(options, "write-handle").empty()) {
    const auto value = static_cast<uintptr_t>(
        std::strtoull(Option(options, "write-handle").c_str(), nullptr, 10));
    const char line[] = "written by an heir\r\n";
    DWORD written = 0;
    const bool ok = WriteFile(reinterpret_cast<HANDLE>(value), line, sizeof line - 1, &written,
                              nullptr) && written > 0;
    Log(self, ok ? "handle-written" : "handle-refused");
  }

  // A hidden console window is still one that a default terminal of the system may take over
  // and show. Logged first, so that whoever has seen "start" has seen this too.
  if (GetConsoleWindow()) Log(self, "console-window");
  Log(self, "start");
  if (Option(options, "is-child") == "1") return RunChild(self);
  if (!Option(options, "chatter").empty()) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    WriteLines(out, std::strtoull(Option(options, "chatter").c_str(), nullptr, 10), 50);
    const char last[] = "chatter ends\r\n";
    DWORD written = 0;
    WriteFile(out, last, sizeof last - 1, &written, nullptr);
    Log(self, "chatter-done");
  }
  if (!Option(options, "exit").empty())
    return static_cast<int>(std::strtol(Option(options, "exit").c_str(), nullptr, 10));

  DWORD waitMs = INFINITE;
  if (!Option(options, "wait").empty())
    waitMs = static_cast<DWORD>(std::strtoul(Option(options, "wait").c_str(), nullptr, 10));

  if (!Option(options, "listen").empty()) {
    const auto port =
        static_cast<unsigned short>(std::strtoul(Option(options, "listen").c_str(), nullptr, 10));
    if (!ListenOn(port, Option(options, "listen-address"))) {
      Log(self, "listen-failed");
      return 3;
    }
  }

  std::string eventName;
  const std::string role = Lower(fileName);
  if (role == "mysqld.exe") eventName = "MySQLShutdown" + std::to_string(self.pid);
  if (role == "httpd.exe") eventName = "ap" + std::to_string(self.pid) + "_shutdown";
  Handle shutdown;
  if (!eventName.empty()) {
    shutdown.Reset(CreateEventW(nullptr, TRUE, FALSE, Wide(eventName).c_str()));
    if (!shutdown) return 2;
  }

  Child child;
  if (Option(options, "child") == "1" && !StartChild(self, child)) Log(self, "child-failed");

  LogWriter log(Option(options, "log-file"),
                static_cast<DWORD>(std::strtoul(Option(options, "log-every").c_str(), nullptr, 10)),
                static_cast<unsigned>(
                    std::strtoul(Option(options, "log-lines").c_str(), nullptr, 10)));
  const bool listen = shutdown && Option(options, "ignore-event") != "1";
  if (!listen) {
    WaitWriting(nullptr, waitMs, log);
    EndChild(child);
    Log(self, "timed-exit");
    return 0;
  }
  DWORD r = WaitWriting(shutdown.Get(), waitMs, log);
  EndChild(child);
  Log(self, r == WAIT_OBJECT_0 ? "clean-exit" : "timed-exit");
  return 0;
}
