// The server operations and the status poll against a scripted machine: each scenario lists
// what the operation does to the system and the display, in order, and what it leaves behind.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "core/control.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::FakeDisplay;
using test::FakePlatform;
using test::Lines;
using Process = FakePlatform::Process;

const std::string kDir = "C:\\b\\";
const std::string kHttpd = kDir + "apache\\bin\\httpd.exe";
const std::string kMysqld = kDir + "mysql\\bin\\mysqld.exe";
const std::string kFtpd = kDir + "ftpserv\\SlimFTPd.exe";

const std::string kInit = "run-and-wait php\\php.exe -n etc\\init_vh.php";
const std::string kRestore = "run-and-wait php\\php.exe -n etc\\restore_vh.php";
const std::string kLaunchApache = "launch " + kHttpd;
const std::string kLaunchMySql = "launch " + kMysqld + " args[ --standalone]";
const std::string kLaunchFtp = "launch " + kFtpd + " dir[C:\\b\\ftpserv\\]";
const std::string kApacheFailed = "box Не удалось запустить Apache Server [Ошибка, 0]";
const std::string kMySqlFailed = "box Не удалось запустить MySQL Server [Ошибка, 0]";

struct Machine {
  FakePlatform platform;
  FakeDisplay display{platform};
  ServerControl control{platform, kDir};
  Machine() { control.SetDisplay(&display); }

  // The processes run and a poll has seen them, as between two ticks of the panel.
  void Polled(std::vector<Process> running) {
    platform.processes = std::move(running);
    control.DetectServers();
    platform.calls.clear();
  }
};

std::vector<std::string> Slices(int n) { return std::vector<std::string>(n, "slice 100"); }

// Concatenates pieces of an expected call list.
std::vector<std::string> Seq(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<std::string> kPollAllStopped = {
    "table",          "look Apache отключен", "menu Apache off", "look MySQL отключен",
    "menu MySQL off", "look SlimFTP отключен", "menu SlimFTP off",
    "combined start=1 stop=0 restart=0 toolbar"};

struct Scenario {
  const char* name;
  std::function<void(Machine&)> arrange;
  std::function<void(ServerControl&)> act;
  std::vector<std::string> effects;
  std::array<bool, 3> running;  // Apache, MySQL, FTP server afterwards
  std::array<int32_t, 3> pids;
};

const Scenario kScenarios[] = {
    // Starting Apache, with the hooks around it.
    {"FailedApacheLaunchRunsRestoreTwice",
     [](Machine& m) { m.platform.launches = {{-1}}; },
     [](ServerControl& c) { c.Start(ServerId::Apache); },
     {kInit, kLaunchApache, kApacheFailed, kRestore, "pause 500", "table", kRestore},
     {false, false, false},
     {-1, -1, -1}},
    {"FailedApacheLaunchWithAnotherApacheRunningRestoresOnce",
     [](Machine& m) {
       m.platform.processes = {{77, kHttpd}};
       m.platform.launches = {{-1}};
     },
     [](ServerControl& c) { c.Start(ServerId::Apache); },
     {kInit, kLaunchApache, kApacheFailed, kRestore, "pause 500", "table"},
     {false, false, false},
     {-1, -1, -1}},
    {"ApacheGoneAfterLaunchRestoresOnceAndStaysRunning",
     [](Machine& m) { m.platform.launches = {{40, false}}; },
     [](ServerControl& c) { c.Start(ServerId::Apache); },
     {kInit, kLaunchApache, "pause 500", "table", kRestore},
     {true, false, false},
     {40, -1, -1}},
    {"ApacheThatKeepsRunningNeedsNoRestore",
     [](Machine& m) { m.platform.launches = {{40}}; },
     [](ServerControl& c) { c.Start(ServerId::Apache); },
     {kInit, kLaunchApache, "pause 500", "table"},
     {true, false, false},
     {40, -1, -1}},
    {"HooksOffRunNoHookAnywhere",
     [](Machine& m) {
       m.control.SetInitHostsEnabled(false);
       m.Polled({{30, kHttpd}});
       m.platform.launches = {{-1}, {-1}};
     },
     [](ServerControl& c) {
       c.Stop(ServerId::Apache);
       c.Start(ServerId::Apache);
       c.RestoreHosts();
       c.Restart(ServerId::Apache);  // stopped by now: only shows its state
     },
     {"table", "signal ap30_shutdown", "kill 30", "table", kLaunchApache, kApacheFailed,
      "pause 500", "table", "look Apache отключен", "pause 500"},
     {false, false, false},
     {-1, -1, -1}},
    {"FailedLaunchesOfMySqlAndFtpShowTheirBoxesWithoutPause",
     [](Machine& m) { m.platform.launches = {{-1}, {-1}}; },
     [](ServerControl& c) {
       c.Start(ServerId::MySql);
       c.Start(ServerId::FtpServ);
     },
     {kLaunchMySql, kMySqlFailed, "table", kLaunchFtp,
      "box Не удалось запустить FTP Server [Ошибка, 0]", "table"},
     {false, false, false},
     {-1, -1, -1}},

    // The combined commands.
    {"RestartAllWhileOnlyMySqlRuns",
     [](Machine& m) { m.Polled({{20, kMysqld, "MySQLShutdown20", 1}}); },
     [](ServerControl& c) { c.RestartAll(); },
     {kInit, kLaunchApache, "pause 500", "table",                                  //
      "table", "signal MySQLShutdown20", "slice 100", "table", "pause 500",        //
      kLaunchMySql, "table",                                                       //
      kLaunchFtp, "table"},
     {true, true, true},
     {100, 101, 102}},
    {"StartAllWithAllRunningDoesNothing",
     [](Machine& m) { m.Polled({{30, kHttpd}, {20, kMysqld}, {40, kFtpd}}); },
     [](ServerControl& c) { c.StartAll(); },
     {},
     {true, true, true},
     {30, 20, 40}},
    {"StopAllWithNoneRunningDoesNothing",
     [](Machine& m) { m.Polled({}); },
     [](ServerControl& c) { c.StopAll(); },
     {},
     {false, false, false},
     {-1, -1, -1}},
    {"StartAllStartsOnlyWhatIsStopped",
     [](Machine& m) { m.Polled({{20, kMysqld}}); },
     [](ServerControl& c) { c.StartAll(); },
     {kInit, kLaunchApache, "pause 500", "table", kLaunchFtp, "table"},
     {true, true, true},
     {100, 20, 101}},
    {"StopAllStopsEachRunningServerInOrder",
     [](Machine& m) {
       m.Polled({{40, kFtpd}, {30, kHttpd, "ap30_shutdown"}, {20, kMysqld, "MySQLShutdown20"}});
     },
     [](ServerControl& c) { c.StopAll(); },
     {kRestore, "table", "signal ap30_shutdown", "table",  //
      "table", "signal MySQLShutdown20", "table",          //
      "table", "kill 40", "table"},
     {false, false, false},
     {30, 20, 40}},
    {"RestartOfStoppedServerLaunchesNothingButShowsAndPauses",
     [](Machine& m) { m.Polled({}); },
     [](ServerControl& c) { c.Restart(ServerId::MySql); },
     {"look MySQL отключен", "pause 500"},
     {false, false, false},
     {-1, -1, -1}},
    {"RestartOfRunningApacheStopsPausesStartsAndShows",
     [](Machine& m) { m.Polled({{30, kHttpd}}); },
     [](ServerControl& c) { c.Restart(ServerId::Apache); },
     {kRestore, "table", "signal ap30_shutdown", "kill 30", "table", "pause 500",  //
      kInit, kLaunchApache, "pause 500", "table",                                  //
      "look Apache работает", "pause 500"},
     {true, false, false},
     {100, -1, -1}},

    // Stopping.
    {"StopApacheKillsParentAndChild",
     [](Machine& m) {
       m.Polled({{30, kHttpd}, {5, "C:\\Windows\\explorer.exe"}, {31, "c:\\B\\APACHE\\bin\\HTTPD.EXE"}});
     },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     {kRestore, "table", "signal ap30_shutdown", "signal ap31_shutdown", "kill 30", "kill 31",
      "table"},
     {false, false, false},
     {30, -1, -1}},
    {"StopApacheThroughItsEventLetsTheParentEndTheChild",
     [](Machine& m) { m.Polled({{30, kHttpd, "ap30_shutdown", 2}, {31, kHttpd, "", 0, 30}}); },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     Seq({{kRestore, "table", "signal ap30_shutdown", "signal ap31_shutdown"}, Slices(2),
          {"table"}}),
     {false, false, false},
     {30, -1, -1}},
    {"ApacheIgnoringItsEventIsKilledWithItsChildAfterTheTimeout",
     [](Machine& m) { m.Polled({{30, kHttpd, "ap30_shutdown", -1}, {31, kHttpd, "", 0, 30}}); },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     Seq({{kRestore, "table", "signal ap30_shutdown", "signal ap31_shutdown"}, Slices(100),
          {"kill 30", "kill 31", "table"}}),
     {false, false, false},
     {30, -1, -1}},
    {"MySqlStopEndsThroughItsEventWithoutKill",
     [](Machine& m) { m.Polled({{20, kMysqld, "MySQLShutdown20", 3}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "signal MySQLShutdown20"}, Slices(3), {"table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"MySqlIgnoringItsEventIsKilledAfterTenSeconds",
     [](Machine& m) { m.Polled({{20, kMysqld, "MySQLShutdown20", -1}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "signal MySQLShutdown20"}, Slices(100), {"kill 20", "table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"MySqlWithoutEventIsKilledAtOnce",
     [](Machine& m) { m.Polled({{20, kMysqld}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "signal MySQLShutdown20", "kill 20", "table"},
     {false, false, false},
     {-1, 20, -1}},
    {"FtpServerIsKilledWithoutEvent",
     [](Machine& m) { m.Polled({{40, kFtpd}}); },
     [](ServerControl& c) { c.Stop(ServerId::FtpServ); },
     {"table", "kill 40", "table"},
     {false, false, false},
     {-1, -1, 40}},
    {"FailedTerminationLeavesTheFlag",
     [](Machine& m) {
       m.Polled({{20, kMysqld}});
       m.platform.killFailures[20] = 5;
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "signal MySQLShutdown20", "kill 20", "table"},
     {false, true, false},
     {-1, 20, -1}},
    {"StopOfAServerThatIsNotListedLeavesItsFlag",
     [](Machine& m) {
       m.Polled({{20, kMysqld}});
       m.platform.processes.clear();  // ended after the last poll
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "table"},
     {false, true, false},
     {-1, 20, -1}},

    // Window messages dispatched inside an operation.
    {"PollNestedInTheRestoreHookOfAStop",
     [](Machine& m) {
       m.platform.processes = {{30, kHttpd}, {31, kHttpd}};
       m.platform.Nested(kRestore, [&m] { m.control.Poll(); });
     },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     {kRestore,
      // the nested poll sees Apache running
      "table", "look Apache работает", "menu Apache on", "look MySQL отключен", "menu MySQL off",
      "look SlimFTP отключен", "menu SlimFTP off", "combined start=1 stop=1 restart=1 toolbar",
      // and the stop goes on with a table of its own
      "table", "signal ap30_shutdown", "signal ap31_shutdown", "kill 30", "kill 31", "table"},
     {false, false, false},
     {30, -1, -1}},
    {"PollNestedInTheErrorBoxIsOverruledByTheFailedStart",
     [](Machine& m) {
       m.platform.launches = {{-1}};
       m.platform.processes = {{77, kMysqld}};  // started by hand meanwhile
       m.platform.Nested(kMySqlFailed, [&m] { m.control.DetectServers(); });
     },
     [](ServerControl& c) { c.Start(ServerId::MySql); },
     {kLaunchMySql, kMySqlFailed, "table", "table"},
     {false, false, false},
     {-1, 77, -1}},
    {"PollNestedInTheStopWaitWhileMySqlStillRuns",
     [](Machine& m) {
       m.Polled({{20, kMysqld, "MySQLShutdown20", 3}});
       m.platform.Nested("slice 100", [&m] { m.control.Poll(); }, 1);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "signal MySQLShutdown20", "slice 100", "table", "look Apache отключен",
           "menu Apache off", "look MySQL работает", "menu MySQL on", "look SlimFTP отключен",
           "menu SlimFTP off", "combined start=1 stop=1 restart=1 toolbar"},
          Slices(2),
          {"table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"PollNestedInTheStopWaitAfterMySqlEnded",
     [](Machine& m) {
       m.Polled({{20, kMysqld, "MySQLShutdown20", 2}});
       m.platform.Nested("slice 100", [&m] { m.control.Poll(); }, 2);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "signal MySQLShutdown20"}, Slices(2), kPollAllStopped, {"table"}}),
     {false, false, false},
     {-1, -1, -1}},
    {"StopNestedInTheStopWaitEndsTheSameServerOnce",
     [](Machine& m) {
       m.Polled({{20, kMysqld, "MySQLShutdown20", -1}});
       m.platform.Nested("slice 100", [&m] { m.control.Stop(ServerId::MySql); }, 1);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     // The inner stop finds the process still there and waits its own time-out; the outer one
     // then finds it gone and kills nothing.
     Seq({{"table", "signal MySQLShutdown20", "slice 100", "table", "signal MySQLShutdown20"},
          Slices(100),
          {"kill 20", "table"},
          {"table"}}),
     {false, false, false},
     {-1, 20, -1}},

    // The status poll and the show-state operations.
    {"PollShowsEveryServerAndTheToolbar",
     [](Machine& m) {
       m.platform.processes = {{30, "C:\\B\\Apache\\Bin\\Httpd.exe"}, {40, kFtpd}, {41, kFtpd}};
     },
     [](ServerControl& c) { c.Poll(); },
     {"table", "look Apache работает", "menu Apache on", "look MySQL отключен", "menu MySQL off",
      "look SlimFTP работает", "menu SlimFTP on", "combined start=1 stop=1 restart=1 toolbar"},
     {true, false, true},
     {30, -1, 40}},
    {"PollWithAllRunningDisablesStartAll",
     [](Machine& m) { m.platform.processes = {{30, kHttpd}, {20, kMysqld}, {40, kFtpd}}; },
     [](ServerControl& c) { c.Poll(); },
     {"table", "look Apache работает", "menu Apache on", "look MySQL работает", "menu MySQL on",
      "look SlimFTP работает", "menu SlimFTP on", "combined start=0 stop=1 restart=1 toolbar"},
     {true, true, true},
     {30, 20, 40}},
    {"ShowStateShowsTheFlagAndPausesWithoutLooking",
     [](Machine& m) {
       // Started, and gone before anyone looked: the flag says running, the table nothing.
       m.platform.launches = {{50, false}};
       m.control.Start(ServerId::MySql);
       m.platform.calls.clear();
     },
     [](ServerControl& c) {
       c.ShowState(ServerId::MySql);
       c.ShowState(ServerId::FtpServ);
     },
     {"look MySQL работает", "pause 500", "look SlimFTP отключен", "pause 500"},
     {false, true, false},
     {-1, 50, -1}},
    {"StartupDisplayLeavesTheToolbarAlone",
     [](Machine& m) { m.platform.processes = {{20, kMysqld}}; },
     [](ServerControl& c) {
       c.DetectServers();
       c.ShowStartupState();
     },
     {"table", "look Apache отключен", "menu Apache off", "look MySQL работает", "menu MySQL on",
      "look SlimFTP отключен", "menu SlimFTP off", "combined start=1 stop=1 restart=1"},
     {false, true, false},
     {-1, 20, -1}},
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class ControlScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(ControlScenario, HasItsEffectsInOrder) {
  const Scenario& s = GetParam();
  Machine m;
  s.arrange(m);
  s.act(m.control);
  EXPECT_EQ(Lines(s.effects), Lines(m.platform.calls));
  std::array<bool, 3> running{};
  std::array<int32_t, 3> pids{};
  for (ServerId id : kAllServers) {
    running[static_cast<size_t>(id)] = m.control.IsRunning(id);
    pids[static_cast<size_t>(id)] = m.control.ProcessId(id);
  }
  EXPECT_EQ(s.running, running);
  EXPECT_EQ(s.pids, pids);
}

INSTANTIATE_TEST_SUITE_P(Operations, ControlScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// After any operation, Processes is the last table taken, whoever took it.
TEST(ControlProcesses, IsTheLastTableTakenEvenAfterANestedPoll) {
  Machine m;
  m.platform.processes = {{20, kMysqld, "MySQLShutdown20", 2}};
  m.control.DetectServers();
  auto before = m.control.Processes();
  m.platform.Nested("slice 100", [&m] {
    m.platform.processes.push_back({55, "C:\\other.exe"});
    m.control.Poll();
  });
  m.control.Stop(ServerId::MySql);
  ASSERT_EQ(1u, before->size());  // the table held before is untouched
  EXPECT_EQ(20u, (*before)[0].ProcessID);
  const auto after = m.control.Processes();
  ASSERT_EQ(1u, after->size());
  EXPECT_EQ(55u, (*after)[0].ProcessID);
}

// The settings are read at every hook run and the executables once.
TEST(ControlSettings, HookCommandsAreReadAtEachUseAndExecutablesOnce) {
  test::TempDir dir;
  dir.Write("config.ini",
            "[Files]\r\nApacheExe=srv\\httpd.exe\r\nFTPServ=\\ftp\\ftpd.exe\r\n"
            "[Tools]\r\nInitCommand=first.cmd\r\nRestoreCommand=undo.cmd\r\n");
  ProfileFile settings(dir.Path("config.ini"));
  Machine m;
  m.control.SetSettings(&settings);
  m.control.ReadExecutables();

  m.control.Start(ServerId::Apache);
  dir.Write("config.ini",
            "[Files]\r\nApacheExe=other\\httpd.exe\r\n"
            "[Tools]\r\nInitCommand=second.cmd\r\n");
  m.control.Start(ServerId::Apache);
  m.control.Start(ServerId::FtpServ);

  const std::vector<std::string> expected = {
      "run-and-wait first.cmd", "launch C:\\b\\srv\\httpd.exe", "pause 500", "table",
      "run-and-wait second.cmd", "launch C:\\b\\srv\\httpd.exe", "pause 500", "table",
      "launch C:\\ftp\\ftpd.exe dir[C:\\ftp\\]", "table"};
  EXPECT_EQ(Lines(expected), Lines(m.platform.calls));
  EXPECT_EQ(kMysqld, m.control.ServerPath(ServerId::MySql));  // missing key: the default
  // The table reads paths only for the file names of the three executables as they were read.
  EXPECT_EQ(Lines({"httpd.exe", "mysqld.exe", "ftpd.exe"}), Lines(m.platform.lastExeNames));
}

}  // namespace
}  // namespace tarn
