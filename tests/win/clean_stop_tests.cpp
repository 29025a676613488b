// Stopping servers for real: MySQL and Apache are asked to shut down through their events and
// end by themselves; what ignores the request, and the FTP server, is terminated.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/platform_win32.h"
#include "core/text.h"
#include "core/win32_handle.h"
#include "support/in_bundle.h"
#include "support/test_env.h"

namespace tarn {
namespace {

using test::RecordsOf;
using test::StandinRecord;
using test::WaitUntil;

enum class Ending { Clean, Terminated };  // through its event, or by termination
enum class StopAt { Running, Exit };      // at exit: after the application was told to terminate

struct StopCase {
  const char* name;
  ServerId id;
  const char* exe;
  std::vector<std::string> options;
  size_t processes;      // the server's processes once it runs
  Ending ending;
  StopAt at;
  const char* folder = "";  // the bundle's folder inside the temporary one
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class CleanStop : public test::InBundle, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CleanStop, EndsEveryProcessOfTheServer) {
  const StopCase& c = GetParam();
  const std::string exe = std::string(c.folder) + c.exe;
  bundle_.PlaceStandin(exe);
  if (!c.options.empty()) bundle_.SetStandinOptions(exe, c.options);
  bool ending = false;
  Win32Platform platform([] {}, [&] { return ending; });
  ServerControl control(platform, bundle_.Dir() + c.folder);
  control.SetInitHostsEnabled(false);

  control.Start(c.id);
  ASSERT_TRUE(control.IsRunning(c.id));
  ASSERT_TRUE(WaitUntil([&] { return RecordsOf(bundle_.ReadLog(), "start").size() >= c.processes; },
                        20000));
  // Held open so that the exit codes can be read once the processes are gone.
  std::vector<UniqueHandle> processes;
  std::vector<uint32_t> pids;
  for (const StandinRecord& r : RecordsOf(bundle_.ReadLog(), "start")) {
    processes.emplace_back(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, r.pid));
    ASSERT_TRUE(processes.back()) << r.pid;
    pids.push_back(r.pid);
  }
  ASSERT_EQ(c.processes, processes.size());
  ending = c.at == StopAt::Exit;
  control.Stop(c.id);

  EXPECT_FALSE(control.IsRunning(c.id));
  const auto cleanExits = RecordsOf(bundle_.ReadLog(), "clean-exit");
  for (size_t i = 0; i < processes.size(); ++i) {
    SCOPED_TRACE("process " + std::to_string(pids[i]));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(processes[i].Get(), 10000));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(processes[i].Get(), &code));
    const bool exitedCleanly = std::any_of(cleanExits.begin(), cleanExits.end(),
                                           [&](const StandinRecord& r) { return r.pid == pids[i]; });
    const bool clean = c.ending == Ending::Clean;
    EXPECT_EQ(clean, exitedCleanly);
    // A terminated server gets an exit code of its own, never STILL_ACTIVE, which other tools
    // read as "still running".
    EXPECT_EQ(clean ? 0u : 1u, code);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, CleanStop,
    ::testing::Values(
        StopCase{"MySqlThroughItsEvent", ServerId::MySql, "mysql\\bin\\mysqld.exe", {}, 1,
                 Ending::Clean, StopAt::Running},
        StopCase{"MySqlThroughItsEventAtExit", ServerId::MySql, "mysql\\bin\\mysqld.exe", {}, 1,
                 Ending::Clean, StopAt::Exit},
        StopCase{"ApacheAndChildThroughTheParentsEvent", ServerId::Apache,
                 "apache\\bin\\httpd.exe", {"child=1"}, 2, Ending::Clean, StopAt::Running},
        StopCase{"MySqlIgnoringItsEventIsTerminated", ServerId::MySql, "mysql\\bin\\mysqld.exe",
                 {"ignore-event=1"}, 1, Ending::Terminated, StopAt::Running},
        StopCase{"ApacheIgnoringItsEventIsTerminatedWithItsChild", ServerId::Apache,
                 "apache\\bin\\httpd.exe", {"child=1", "ignore-event=1"}, 2, Ending::Terminated,
                 StopAt::Running},
        StopCase{"FtpServerIsTerminated", ServerId::FtpServ, "ftpserv\\SlimFTPd.exe", {}, 1,
                 Ending::Terminated, StopAt::Running},
        // Found by its path in a folder of any name, its event signalled by its id.
        StopCase{"ApacheAndChildInAFolderOfAnyName", ServerId::Apache, "apache\\bin\\httpd.exe",
                 {"child=1"}, 2, Ending::Clean, StopAt::Running, "開発 ə 🚀\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stop holds each process it found and ends it only through that handle: a held process
// that has ended is not terminated (its id may already be another process's), a running one
// is, with an exit code other than STILL_ACTIVE. Its image path is read from the held handle.
// No handle is left behind.
using HeldProcessTest = test::InBundle;

TEST_F(HeldProcessTest, IsTerminatedOnlyWhileItRuns) {
  const std::string exe = bundle_.PlaceStandin("ftpserv\\SlimFTPd.exe");
  Win32Platform platform;
  const uint32_t handlesBefore = test::OwnHandleCount();
  {
    test::TestProcess running(exe);
    test::TestProcess ending(exe);
    ASSERT_TRUE(running.Started() && ending.Started());
    auto runningHeld = platform.HoldProcess(running.Pid());
    auto endingHeld = platform.HoldProcess(ending.Pid());
    ASSERT_TRUE(runningHeld && endingHeld);
    EXPECT_TRUE(endingHeld->Running());
    const std::optional<std::string> image = runningHeld->ImagePath();
    ASSERT_TRUE(image.has_value());
    EXPECT_PRED2(SamePath, exe, *image);

    ending.Terminate();
    ASSERT_TRUE(ending.WaitExit(10000));
    EXPECT_FALSE(endingHeld->Running());
    EXPECT_NE(0, endingHeld->Terminate());

    EXPECT_EQ(0, runningHeld->Terminate());
    ASSERT_TRUE(running.WaitExit(10000));
    EXPECT_FALSE(runningHeld->Running());
    EXPECT_EQ(1u, running.ExitCode());
  }
  EXPECT_EQ(test::OwnHandleCount(), handlesBefore) << "a held process was not closed";
  EXPECT_EQ(nullptr, platform.HoldProcess(0x7ffffff0u)) << "an id nobody has";
}

}  // namespace
}  // namespace tarn
