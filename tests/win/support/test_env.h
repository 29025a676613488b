// What the Windows tests share: where the built programs are, temporary bundles with stand-in
// servers in them, the stand-ins' log, and waiting for a condition.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/win32_handle.h"

namespace tarn::test {

std::string BinDir();    // this build's folder (TARN_BIN), ending in a backslash
std::string BinDir32();  // the 32-bit build's folder (TARN_BIN32)
std::string BinDir64();  // the 64-bit build's folder (TARN_BIN64)
std::string StandinPath();    // this build's stand-in program
std::string StandinPath32();  // standin.exe of the 32-bit build
std::string StandinPath64();  // standin64.exe of the 64-bit build
bool CanRun32Bit();           // whether this machine runs 32-bit Windows programs

// One line of the stand-ins' log.
struct StandinRecord {
  std::string event;        // "start", "clean-exit", ...
  uint32_t pid = 0;
  std::string exe;          // full path of the stand-in's executable
  std::string commandLine;  // its GetCommandLineW(), exactly, as UTF-8
  std::string workDir;      // its current folder at start, ending in a backslash
};

// A fresh folder under %TEMP% for one test. The destructor ends every process whose executable
// lies inside the folder, then deletes the folder.
class TempBundle {
 public:
  explicit TempBundle(const std::string& name = "bundle");
  ~TempBundle();
  TempBundle(const TempBundle&) = delete;
  TempBundle& operator=(const TempBundle&) = delete;

  const std::string& Dir() const { return dir_; }  // ends in a backslash
  std::string Path(const std::string& relative) const { return dir_ + relative; }

  // Copies a stand-in to Dir() + relative, creating the folders; returns the full path.
  std::string PlaceStandin(const std::string& relative, const std::string& standin = StandinPath());
  // Options of the stand-in at relative ("exit=3", "wait=2000", "child=1", "ignore-event=1"),
  // one per line, in the file the stand-in reads beside itself.
  void SetStandinOptions(const std::string& relative, const std::vector<std::string>& options);

  void WriteFile(const std::string& relative, const std::string& bytes);
  std::string ReadFile(const std::string& relative) const;
  bool Exists(const std::string& relative) const;

  // The stand-ins started in this process's environment log here (TARN_STANDIN_LOG is set by
  // the constructor, so children started afterwards inherit it).
  std::string LogPath() const;
  std::vector<StandinRecord> ReadLog() const;
  // The log's records of one event by the stand-in at relative (letter case aside), in order.
  std::vector<StandinRecord> Records(const std::string& event, const std::string& relative) const;

  // Ends every process whose executable lies inside the bundle (what the destructor does first).
  void KillAll();

 private:
  std::string dir_;
  // TARN_STANDIN_LOG as it was before this bundle, put back by the destructor.
  bool hadLog_ = false;
  std::string previousLog_;
};

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int stepMs = 50);
// The whole file at path; empty when it cannot be read.
std::string FileBytes(const std::string& path);
bool ProcessAlive(uint32_t pid);

// How many handles this process holds. Wine's GetProcessHandleCount always says 0, so there the
// system's handle list is counted instead; 0 only when neither way works.
uint32_t OwnHandleCount();

// The records of one event, in log order.
std::vector<StandinRecord> RecordsOf(const std::vector<StandinRecord>& log,
                                     const std::string& event);

// A process a test starts itself. The destructor terminates it if it still runs and closes its
// handles, so a failing assertion leaves nothing behind.
class TestProcess {
 public:
  // commandLine is the child's whole command line; empty gives the quoted exe path.
  explicit TestProcess(const std::string& exe, const std::string& commandLine = "");
  ~TestProcess();
  TestProcess(const TestProcess&) = delete;
  TestProcess& operator=(const TestProcess&) = delete;

  bool Started() const { return static_cast<bool>(process_); }
  uint32_t StartError() const { return startError_; }  // GetLastError of a failed start
  uint32_t Pid() const { return pid_; }
  // Waits for the process to end; true when it did within the time.
  bool WaitExit(int timeoutMs);
  // 259 while it runs; ~0u when not started.
  uint32_t ExitCode() const;
  void Terminate();

 private:
  UniqueHandle process_;
  uint32_t pid_ = 0;
  uint32_t startError_ = 0;
};

}  // namespace tarn::test
