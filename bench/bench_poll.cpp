// What one status poll costs with a few hundred processes running, and whether polling leaks
// handles. Run by hand after a build, in the project's Wine prefix:
//
//   TARN_BUILD_DIR=build-b scripts/wine-run build-b/win64/bench_poll.exe [stand-ins] [polls] [soak]
//
// (defaults 200, 200 and 10000). It starts the stand-ins from this build's folder in a
// temporary folder, three of them placed as the servers, then times per poll, averaged:
//   a  the table as the panel takes it, plus the three server lookups of a detection
//   b  the table read through the module list only (as where the image-name query is missing)
//   c  a bare ToolHelp snapshot walk, the least any enumeration can cost
// and prints the ratios a/c and b/c. Then it runs the soak, a polls in a row, and prints the
// process's handle count before and after. Every stand-in is ended before it returns.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/process_table_win32.h"
#include "core/servers.h"
#include "core/text.h"
#include "core/win32_handle.h"
#include "support/temp_dir.h"
#include "support/test_env.h"

namespace {

using tarn::UniqueHandle;

bool MakeFolders(const std::string& root, const std::string& relativeFile) {
  for (size_t i = relativeFile.find('\\'); i != std::string::npos;
       i = relativeFile.find('\\', i + 1)) {
    std::string part = root + relativeFile.substr(0, i);
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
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
      if (GetFileAttributesA(dir_.c_str()) == INVALID_FILE_ATTRIBUTES) break;
      Sleep(100);
    }
  }
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;

  const std::string& Dir() const { return dir_; }

  bool Place(const std::string& standin, const std::string& relative) {
    return MakeFolders(dir_, relative) &&
           CopyFileA(standin.c_str(), (dir_ + relative).c_str(), FALSE);
  }

  bool Start(const std::string& relative) {
    const std::string exe = dir_ + relative;
    // Ends by itself after six hours should this program be killed before it ends them.
    // Detached: a console of its own would add a console host process under Wine.
    std::string cmd = "\"" + exe + "\" --standin-wait=21600000";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, DETACHED_PROCESS,
                        nullptr, nullptr, &si, &pi))
      return false;
    CloseHandle(pi.hThread);
    processes_.emplace_back(pi.hProcess);
    return true;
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
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  size_t n = 0;
  for (BOOL ok = Process32First(snapshot.Get(), &entry); ok;
       ok = Process32Next(snapshot.Get(), &entry))
    ++n;
  return n;
}

struct Servers {
  std::string appDir;
  std::vector<std::string> settings;
};

// What a detection does: the table, then the three lookups.
int Detect(const Servers& servers, tarn::TLpModuleInfoArray& table) {
  tarn::GetProcessList(tarn::ProcessNames::FullPath, table);
  int found = 0;
  for (const auto& s : servers.settings)
    found += tarn::FindProcessByPath(table, tarn::ResolveServerPath(servers.appDir, s)) != -1;
  return found;
}

size_t CountInside(const tarn::TLpModuleInfoArray& table, const std::string& dir) {
  size_t n = 0;
  const std::string inside = tarn::LowerAscii(dir);
  for (const auto& e : table) n += tarn::LowerAscii(e.FileName).rfind(inside, 0) == 0;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const int standins = argc > 1 ? std::atoi(argv[1]) : 200;
  const int polls = argc > 2 ? std::atoi(argv[2]) : 200;
  const int soak = argc > 3 ? std::atoi(argv[3]) : 10000;

  const std::string standin = tarn::test::StandinPath();
  if (GetFileAttributesA(standin.c_str()) == INVALID_FILE_ATTRIBUTES) {
    std::printf("no stand-in at %s; build the standin target first\n", standin.c_str());
    return 1;
  }
  SetEnvironmentVariableA("TARN_STANDIN_LOG", nullptr);  // the stand-ins log nowhere

  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  std::string dir = std::string(temp) + "tarn-bench-" + std::to_string(GetCurrentProcessId());
  if (!CreateDirectoryA(dir.c_str(), nullptr)) {
    std::printf("cannot create %s\n", dir.c_str());
    return 1;
  }
  char longDir[MAX_PATH + 1];
  DWORD len = GetLongPathNameA(dir.c_str(), longDir, sizeof longDir);
  if (len > 0 && len <= MAX_PATH) dir.assign(longDir, len);
  Crowd crowd(dir + "\\");

  const Servers servers{crowd.Dir(),
                        {"apache\\bin\\httpd.exe", "mysql\\bin\\mysqld.exe",
                         "ftpserv\\SlimFTPd.exe"}};
  std::vector<std::string> names = servers.settings;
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
  tarn::TLpModuleInfoArray table;
  for (int i = 0; i < 600; ++i) {  // up to a minute for the last ones to come up
    tarn::GetProcessList(tarn::ProcessNames::FullPath, table);
    if (CountInside(table, crowd.Dir()) >= crowd.Count()) break;
    Sleep(100);
  }
  std::printf("%zu of them running after %.0f ms; %zu processes in all\n",
              CountInside(table, crowd.Dir()), Now() - startBegin, table.size());

  // Interleaved, so that a drift of the machine's load touches all three alike.
  double a = 0, b = 0, c = 0;
  int found = 0;
  size_t psapiEntries = 0, walked = 0;
  tarn::TLpModuleInfoArray psapiTable;
  for (int i = 0; i < polls; ++i) {
    double t0 = Now();
    found = Detect(servers, table);
    double t1 = Now();
    tarn::GetProcessList(tarn::ProcessNames::FullPath, psapiTable,
                         tarn::ProcessListMode::PsapiOnly);
    double t2 = Now();
    walked = ToolHelpWalk();
    double t3 = Now();
    a += t1 - t0;
    b += t2 - t1;
    c += t3 - t2;
    psapiEntries = psapiTable.size();
  }
  a /= polls;
  b /= polls;
  c /= polls;
  std::printf("per poll, averaged over %d polls, %zu processes (%zu of them stand-ins) at the end:\n",
              polls, table.size(), CountInside(table, crowd.Dir()));
  std::printf("  a  table + detection      %8.3f ms  (%d of 3 servers found)\n", a, found);
  std::printf("  b  module-list table      %8.3f ms  (%zu entries)\n", b, psapiEntries);
  std::printf("  c  bare ToolHelp walk     %8.3f ms  (%zu processes)\n", c, walked);
  std::printf("  a/c = %.2f   b/c = %.2f\n", c > 0 ? a / c : 0.0, c > 0 ? b / c : 0.0);

  const unsigned long before = tarn::test::OwnHandleCount();
  const double soakBegin = Now();
  for (int i = 0; i < soak; ++i) Detect(servers, table);
  const double soakMs = Now() - soakBegin;
  const unsigned long after = tarn::test::OwnHandleCount();
  std::printf("soak: %d polls in %.1f s; handles before %lu, after %lu%s\n", soak,
              soakMs / 1000.0, before, after, after > before ? "  GREW" : "");
  return after > before ? 2 : 0;
}
