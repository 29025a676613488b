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

// Root directory of the bundle in nearly every scenario. It ends in a backslash because the server
// paths below are made by plain concatenation, and those paths are also expected word for word in
// the launch lines of the call log.
const std::string kDir = "C:\\b\\";
const std::string kHttpd = kDir + "apache\\bin\\httpd.exe";
const std::string kMysqld = kDir + "mysql\\bin\\mysqld.exe";
const std::string kFtpd = kDir + "ftpserv\\SlimFTPd.exe";

// The hook commands that run while no settings file is attached; ControlSettings replaces them
// through [Tools]. They serve both as expected log lines and as the keys on which Nested hangs a
// callback, so a change of wording must reach both uses.
const std::string kInit = "run-and-wait php\\php.exe -n etc\\init_vh.php";
const std::string kRestore = "run-and-wait php\\php.exe -n etc\\restore_vh.php";
const std::string kLaunchApache = "launch " + kHttpd;
// MySQL is the one server launched with arguments, and the FTP server the one launched with a
// working directory of its own. The space before --standalone is part of the argument text and
// therefore of the expected line.
const std::string kLaunchMySql = "launch " + kMysqld + " args[ --standalone]";
const std::string kLaunchFtp = "launch " + kFtpd + " dir[C:\\b\\ftpserv\\]";
const std::string kApacheFailed = "box Не удалось запустить Apache Server [Ошибка, 0]";
const std::string kMySqlFailed = "box Не удалось запустить MySQL Server [Ошибка, 0]";

// One scripted system with its display and the control under test. Members are built in
// declaration order and the display and the control both receive the platform, so platform must
// stay first. Scenario callbacks capture the Machine by reference, so it has to stay in place
// while an operation runs.
struct Machine {
  FakePlatform platform;
  FakeDisplay display{platform};
  ServerControl control;
  explicit Machine(const std::string& appDir = kDir) : control(platform, appDir) {
    // The display writes into the same log as the platform, which is what lets a test check the
    // order of screen updates against launches, signals and waits.
    control.SetDisplay(&display);
  }

  // The processes run and a poll has seen them, as between two ticks of the panel.
  void Polled(std::vector<Process> running) {
    // DetectServers turns the given list into running flags and process ids without touching the
    // display. Clearing the log afterwards drops its "table" line, so expected effects start with
    // the operation itself.
    platform.processes = std::move(running);
    control.DetectServers();
    platform.calls.clear();
  }
};

// A stop waits in pieces of 100 ms. A process that never reacts to its event therefore costs 100
// slices, 100 x 100 ms = 10 s, before it is killed.
std::vector<std::string> Slices(int n) { return std::vector<std::string>(n, "slice 100"); }

// Concatenates pieces of an expected call list.
std::vector<std::string> Seq(std::initializer_list<std::vector<std::string>> parts) {
  // Slices yields a whole vector, which cannot stand among the strings of one brace list, so lists
  // with a counted wait are joined from parts. An empty part adds nothing.
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The full log of a Poll that finds no server: one table, a look and a menu line per server, then
// the combined line. With everything stopped only start is enabled; stop and restart need at least
// one running server.
const std::vector<std::string> kPollAllStopped = {
    "table",          "look Apache отключен", "menu Apache off", "look MySQL отключен",
    "menu MySQL off", "look SlimFTP отключен", "menu SlimFTP off",
    "combined start=1 stop=0 restart=0 toolbar"};

// One row of the table below. The test runs arrange on a fresh Machine, then act, then compares
// the entire log and the final state, so an unexpected extra call fails a scenario just as a
// missing one does.
struct Scenario {
  const char* name;
  // Whatever arrange causes stays in the log unless Polled or an explicit clear removes it.
  std::function<void(Machine&)> arrange;
  std::function<void(ServerControl&)> act;
  std::vector<std::string> effects;
  std::array<bool, 3> running;  // Apache, MySQL, FTP server afterwards
  // -1 means that no process has been found or launched. A stop clears the flag but keeps the last
  // id, so {false, 20} is a normal result; the id returns to -1 once a poll finds the server gone.
  std::array<int32_t, 3> pids;
};

// A process is given as id, image path, shutdown event, slices until it ends after the signal, and
// parent id. Without an event the signal finds nothing and a kill follows at once; with an event
// and no count the process ends without a slice; -1 means it ignores the event. A launch of {-1}
// fails, {40, false} succeeds but is gone at once, and unscripted launches get ids 100, 101 and so
// on. The strings used here must be defined above, since these objects are initialised in order of
// definition.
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
       // An Apache the panel has not polled yet. After the failed launch the table still lists an
       // httpd.exe, so the second restore is left out; yet that table does not set the flag or the
       // id, which stay false and -1.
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
       // This switch silences the init and the restore hook alike, whether a start, a stop or
       // RestoreHosts asks for them.
       m.control.SetInitHostsEnabled(false);
       m.Polled({{30, kHttpd}});
       m.platform.launches = {{-1}, {-1}};
     },
     [](ServerControl& c) {
       // Process 30 has no event, so it is signalled in vain and killed. The expected list opens
       // with "table" where a stop with hooks would open with the restore command.
       c.Stop(ServerId::Apache);
       c.Start(ServerId::Apache);
       // Leaves no trace in the log: between the table of the failed start and the look of the
       // restart there is no entry.
       c.RestoreHosts();
       c.Restart(ServerId::Apache);  // stopped by now: only shows its state
     },
     {"table", "hold 30", "signal ap30_shutdown", "kill 30", "table", kLaunchApache,
      kApacheFailed,
      "pause 500", "table", "look Apache отключен", "pause 500"},
     {false, false, false},
     {-1, -1, -1}},
    {"FailedLaunchesOfMySqlAndFtpShowTheirBoxesWithoutPause",
     [](Machine& m) { m.platform.launches = {{-1}, {-1}}; },
     [](ServerControl& c) {
       // Each launch takes the next scripted result, so both fail. The 500 ms pause after a launch
       // belongs to the start of Apache alone; here the table follows the box directly.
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
      "table", "hold 20", "signal MySQLShutdown20", "slice 100", "table", "pause 500",  //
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
       // The processes are listed as FTP, Apache, MySQL on purpose: the stops must follow the
       // fixed order Apache, MySQL, FTP and not the order of the table. The first two end at their
       // event without a kill, while the FTP server gets no signal at all.
       m.Polled({{40, kFtpd}, {30, kHttpd, "ap30_shutdown"}, {20, kMysqld, "MySQLShutdown20"}});
     },
     [](ServerControl& c) { c.StopAll(); },
     {kRestore, "table", "hold 30", "signal ap30_shutdown", "table",  //
      "table", "hold 20", "signal MySQLShutdown20", "table",          //
      "table", "hold 40", "kill 40", "table"},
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
     {kRestore, "table", "hold 30", "signal ap30_shutdown", "kill 30", "table", "pause 500",  //
      kInit, kLaunchApache, "pause 500", "table",                                  //
      "look Apache работает", "pause 500"},
     {true, false, false},
     {100, -1, -1}},

    // Stopping.
    {"StopApacheKillsParentAndChild",
     [](Machine& m) {
       // Paths are compared without regard to case, so 31 counts as Apache and explorer.exe is not
       // even held. All held processes are signalled before the first kill, each through an event
       // named after its own id. The id kept is that of the first match, 30.
       m.Polled({{30, kHttpd}, {5, "C:\\Windows\\explorer.exe"}, {31, "c:\\B\\APACHE\\bin\\HTTPD.EXE"}});
     },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     {kRestore, "table", "hold 30", "hold 31", "signal ap30_shutdown", "signal ap31_shutdown",
      "kill 30", "kill 31", "table"},
     {false, false, false},
     {30, -1, -1}},
    {"StopApacheThroughItsEventLetsTheParentEndTheChild",
     [](Machine& m) { m.Polled({{30, kHttpd, "ap30_shutdown", 2}, {31, kHttpd, "", 0, 30}}); },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     Seq({{kRestore, "table", "hold 30", "hold 31", "signal ap30_shutdown",
          "signal ap31_shutdown"},
          Slices(2),
          {"table"}}),
     {false, false, false},
     {30, -1, -1}},
    {"ApacheIgnoringItsEventIsKilledWithItsChildAfterTheTimeout",
     [](Machine& m) { m.Polled({{30, kHttpd, "ap30_shutdown", -1}, {31, kHttpd, "", 0, 30}}); },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     Seq({{kRestore, "table", "hold 30", "hold 31", "signal ap30_shutdown",
          "signal ap31_shutdown"},
          Slices(100),
          {"kill 30", "kill 31", "table"}}),
     {false, false, false},
     {30, -1, -1}},
    {"MySqlStopEndsThroughItsEventWithoutKill",
     [](Machine& m) { m.Polled({{20, kMysqld, "MySQLShutdown20", 3}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20"}, Slices(3), {"table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"MySqlIgnoringItsEventIsKilledAfterTenSeconds",
     [](Machine& m) { m.Polled({{20, kMysqld, "MySQLShutdown20", -1}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20"}, Slices(100), {"kill 20", "table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"MySqlWithoutEventIsKilledAtOnce",
     [](Machine& m) { m.Polled({{20, kMysqld}}); },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "hold 20", "signal MySQLShutdown20", "kill 20", "table"},
     {false, false, false},
     {-1, 20, -1}},
    {"FtpServerIsKilledWithoutEvent",
     [](Machine& m) { m.Polled({{40, kFtpd}}); },
     [](ServerControl& c) { c.Stop(ServerId::FtpServ); },
     {"table", "hold 40", "kill 40", "table"},
     {false, false, false},
     {-1, -1, 40}},
    {"FailedTerminationLeavesTheFlag",
     [](Machine& m) {
       // No event is given, so the stop goes straight to the kill.
       m.Polled({{20, kMysqld}});
       // The kill is attempted and logged but fails. The flag must then stay true, or the panel
       // would show a server as stopped that still runs.
       m.platform.killFailures[20] = 5;
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "hold 20", "signal MySQLShutdown20", "kill 20", "table"},
     {false, true, false},
     {-1, 20, -1}},
    {"StopOfAServerThatIsNotListedLeavesItsFlag",
     [](Machine& m) {
       // The poll sets the flag to true and the id to 20; both must survive the stop unchanged.
       m.Polled({{20, kMysqld}});
       // With nothing in the table there is nothing to hold, signal or kill, but the closing table
       // is still taken. Stop clears the flag only when it has ended something; a later poll
       // corrects the rest.
       m.platform.processes.clear();  // ended after the last poll
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "table"},
     {false, true, false},
     {-1, 20, -1}},

    // Window messages dispatched inside an operation.
    {"PollNestedInTheRestoreHookOfAStop",
     [](Machine& m) {
       // Set directly and not through Polled, so the flag is still false when Stop is called. A
       // single stop goes by the table it takes itself and does not depend on the flag.
       m.platform.processes = {{30, kHttpd}, {31, kHttpd}};
       // The callback runs as soon as the restore command has been logged, as a timer message
       // would be dispatched while the hook is waited for. The poll sets the flag and id 30; the
       // stop then clears the flag again and keeps the id.
       m.platform.Nested(kRestore, [&m] { m.control.Poll(); });
     },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     {kRestore,
      // the nested poll sees Apache running
      "table", "look Apache работает", "menu Apache on", "look MySQL отключен", "menu MySQL off",
      "look SlimFTP отключен", "menu SlimFTP off", "combined start=1 stop=1 restart=1 toolbar",
      // and the stop goes on with a table of its own
      "table", "hold 30", "hold 31", "signal ap30_shutdown", "signal ap31_shutdown", "kill 30",
      "kill 31", "table"},
     {false, false, false},
     {30, -1, -1}},
    {"PollNestedInTheErrorBoxIsOverruledByTheFailedStart",
     [](Machine& m) {
       // The launch fails and opens the box, during which the nested detection finds 77 and sets
       // flag and id. The failed start clears the flag when the box closes but leaves the id,
       // hence false together with 77. Of the two tables the first is the detection's, the second
       // the start's.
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
       // MySQL needs three slices to end. The poll comes in the first, still sees it running and
       // shows it so; the remaining two slices follow and the stop clears the flag.
       m.Polled({{20, kMysqld, "MySQLShutdown20", 3}});
       // The last argument picks the occurrence of the log line that triggers the callback, here
       // the first slice.
       m.platform.Nested("slice 100", [&m] { m.control.Poll(); }, 1);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20", "slice 100", "table",
           "look Apache отключен",
           "menu Apache off", "look MySQL работает", "menu MySQL on", "look SlimFTP отключен",
           "menu SlimFTP off", "combined start=1 stop=1 restart=1 toolbar"},
          Slices(2),
          {"table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"PollNestedInTheStopWaitAfterMySqlEnded",
     [](Machine& m) {
       // The counterpart of the case above: MySQL ends with the second slice and the poll comes at
       // that very slice, so it finds nothing and resets the id. The final id is therefore -1 and
       // not 20.
       m.Polled({{20, kMysqld, "MySQLShutdown20", 2}});
       m.platform.Nested("slice 100", [&m] { m.control.Poll(); }, 2);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20"}, Slices(2), kPollAllStopped,
          {"table"}}),
     {false, false, false},
     {-1, -1, -1}},

    // A command that comes while an operation runs is ignored; polls still run.
    {"StopNestedInTheStopWaitIsIgnored",
     [](Machine& m) {
       // A process that ignores its event gives the longest wait. Had the nested stop been let in,
       // a second table, hold and signal would break the run of 100 slices.
       m.Polled({{20, kMysqld, "MySQLShutdown20", -1}});
       m.platform.Nested("slice 100", [&m] { m.control.Stop(ServerId::MySql); }, 1);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20"}, Slices(100), {"kill 20", "table"}}),
     {false, false, false},
     {-1, 20, -1}},
    {"SecondStartDuringTheInitHookLaunchesNoSecondApache",
     [](Machine& m) {
       // The hook runs before the launch, when no flag yet says that Apache is on its way. A guard
       // by flag alone would let these commands through and launch Apache twice; they are refused
       // because an operation is in progress.
       m.platform.Nested(kInit, [&m] {
         m.control.Start(ServerId::Apache);
         m.control.Restart(ServerId::Apache);
         m.control.StartAll();
         m.control.RestartAll();
         m.control.StopAll();
         // The refusal covers every server, not just the one being started: otherwise a table
         // would be logged for MySQL.
         m.control.Stop(ServerId::MySql);
       });
     },
     [](ServerControl& c) { c.Start(ServerId::Apache); },
     {kInit, kLaunchApache, "pause 500", "table"},
     {true, false, false},
     {100, -1, -1}},
    {"CommandsInTheErrorBoxAreIgnoredButThePollRuns",
     [](Machine& m) {
       // Only the first launch is scripted to fail. A nested start that got through would show as
       // a second launch line and succeed with id 100.
       m.platform.launches = {{-1}};
       m.platform.Nested(kMySqlFailed, [&m] {
         m.control.Start(ServerId::MySql);
         m.control.Poll();
       });
     },
     [](ServerControl& c) { c.Start(ServerId::MySql); },
     Seq({{kLaunchMySql, kMySqlFailed}, kPollAllStopped, {"table"}}),
     {false, false, false},
     {-1, -1, -1}},

    // Terminations reach only the processes that were found.
    {"IdReusedDuringTheStopWaitIsNotTerminated",
     [](Machine& m) {
       // MySQL would ignore its event for all 100 slices, so a wait that ends after three can only
       // have noticed that the held process is gone.
       m.Polled({{20, kMysqld, "MySQLShutdown20", -1}});
       // In the third slice the list is replaced. Id 20 is still present but belongs to another
       // image, so a check by id alone would go on waiting and then kill the stranger. The wait
       // follows the held process instead, and the stop counts as done.
       m.platform.Nested(
           "slice 100",
           [&m] {
             // MySQL ends without its event, and a stranger is given its id.
             m.platform.processes = {{20, "C:\\Tools\\backup.exe"}};
           },
           3);
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     Seq({{"table", "hold 20", "signal MySQLShutdown20"}, Slices(3), {"table"}}),
     {false, false, false},
     {-1, 20, -1}},

    // The server ended between the table and the hold, its id given to a stranger: the
    // stranger's image, read through the held handle, is not the server's, so it is neither
    // signalled nor terminated.
    {"IdReusedBeforeTheHoldIsLetGo",
     [](Machine& m) {
       // With a process that ignores its event, a stop that went on after the hold would betray
       // itself by a signal, 100 slices and a kill.
       m.Polled({{20, kMysqld, "MySQLShutdown20", -1}});
       m.platform.reusedBeforeHold[20] = "C:\\Tools\\backup.exe";
     },
     [](ServerControl& c) { c.Stop(ServerId::MySql); },
     {"table", "hold 20", "table"},
     // the flag falls at the next poll, as after a process that could not be held
     {false, true, false},
     {-1, 20, -1}},
    {"IdOfOneApacheProcessReusedBeforeTheHoldOnlyTheOtherIsStopped",
     [](Machine& m) {
       // Each held process is checked on its own: 31 drops out after its hold, while 30 is
       // signalled and, having no event, killed. One process was really ended, so the flag falls,
       // unlike in the scenario before.
       m.Polled({{30, kHttpd}, {31, kHttpd}});
       m.platform.reusedBeforeHold[31] = "C:\\Tools\\backup.exe";
     },
     [](ServerControl& c) { c.Stop(ServerId::Apache); },
     {kRestore, "table", "hold 30", "hold 31", "signal ap30_shutdown", "kill 30", "table"},
     {false, false, false},
     {30, -1, -1}},

    // The exit: nothing is launched once it has begun, stops still run.
    {"ExitBeganDuringTheInitHookLaunchesNothingAndRestoresTheHosts",
     [](Machine& m) { m.platform.Nested(kInit, [&m] { m.control.BeginExit(); }); },
     [](ServerControl& c) { c.StartAll(); },
     {kInit, kRestore},
     {false, false, false},
     {-1, -1, -1}},
    {"ExitBeganDuringARestartStopsButStartsNothing",
     [](Machine& m) {
       // MySQL ends after one slice, and the exit begins within that slice. The stop half and its
       // pause run to the end, the start half launches nothing, and the restart still shows the
       // state and pauses as usual.
       m.Polled({{20, kMysqld, "MySQLShutdown20", 1}});
       m.platform.Nested("slice 100", [&m] { m.control.BeginExit(); });
     },
     [](ServerControl& c) { c.Restart(ServerId::MySql); },
     {"table", "hold 20", "signal MySQLShutdown20", "slice 100", "table", "pause 500",
      "look MySQL отключен", "pause 500"},
     {false, false, false},
     {-1, 20, -1}},
    {"AfterTheExitBeganStartsAreIgnoredAndStopAllStops",
     [](Machine& m) {
       // MySQL runs when the exit begins, so there is something left for StopAll to do.
       m.Polled({{20, kMysqld, "MySQLShutdown20"}});
       m.control.BeginExit();
     },
     [](ServerControl& c) {
       // None of these three leaves a log entry. RestartAll is refused as a whole and does not
       // even perform its stop half, whose 500 ms pause would show; a restart already under way,
       // as above, does finish its stop.
       c.Start(ServerId::Apache);
       c.StartAll();
       c.RestartAll();
       c.StopAll();
     },
     {"table", "hold 20", "signal MySQLShutdown20", "table"},
     {false, false, false},
     {-1, 20, -1}},

    // Start-up: the first detection comes before the automatic start.
    {"AutoStartLeavesAServerThatAlreadyRunsAlone",
     [](Machine& m) { m.platform.processes = {{20, kMysqld}}; },
     [](ServerControl& c) { c.FirstDetection(true); },
     {"table", kInit, kLaunchApache, "pause 500", "table", kLaunchFtp, "table"},
     {true, true, true},
     {100, 20, 101}},
    {"FirstDetectionWithoutAutoStartOnlyLooks",
     [](Machine& m) { m.platform.processes = {{20, kMysqld}}; },
     [](ServerControl& c) { c.FirstDetection(false); },
     {"table"},
     {false, true, false},
     {-1, 20, -1}},

    // The status poll and the show-state operations.
    {"PollShowsEveryServerAndTheToolbar",
     [](Machine& m) {
       // Apache is matched despite the different case, and of the two FTP processes the first
       // listed, 40, gives the id. MySQL is missing, so start stays enabled beside stop and
       // restart.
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
       // A successful launch sets the flag and id 50 although the process is gone at once; the
       // table taken at the end of the start does not take the flag back.
       m.control.Start(ServerId::MySql);
       m.platform.calls.clear();
     },
     [](ServerControl& c) {
       // No "table" is expected for either call, which proves that ShowState reads the stored
       // flag. Each call brings its own 500 ms pause.
       c.ShowState(ServerId::MySql);
       c.ShowState(ServerId::FtpServ);
     },
     {"look MySQL работает", "pause 500", "look SlimFTP отключен", "pause 500"},
     {false, true, false},
     {-1, 50, -1}},
    {"StartupDisplayLeavesTheToolbarAlone",
     [](Machine& m) { m.platform.processes = {{20, kMysqld}}; },
     [](ServerControl& c) {
       // The detection has to come first, because ShowStartupState displays stored flags and takes
       // no table. Without it MySQL would be shown as stopped.
       c.DetectServers();
       c.ShowStartupState();
     },
     {"table", "look Apache отключен", "menu Apache off", "look MySQL работает", "menu MySQL on",
      "look SlimFTP отключен", "menu SlimFTP off", "combined start=1 stop=1 restart=1"},
     {false, true, false},
     {-1, 20, -1}},
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// Scenario. Without it a failure message would print the parameter as raw bytes.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class ControlScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(ControlScenario, HasItsEffectsInOrder) {
  const Scenario& s = GetParam();
  // A new Machine for each scenario keeps flags, ids, scripted launches and nested callbacks from
  // leaking into the next.
  Machine m;
  s.arrange(m);
  s.act(m.control);
  // EXPECT and not ASSERT, so that the final flags and ids are reported too when the log differs.
  EXPECT_EQ(Lines(s.effects), Lines(m.platform.calls));
  std::array<bool, 3> running{};
  std::array<int32_t, 3> pids{};
  // The enum value is the index, so the arrays of a Scenario must follow the order of ServerId.
  for (ServerId id : kAllServers) {
    running[static_cast<size_t>(id)] = m.control.IsRunning(id);
    pids[static_cast<size_t>(id)] = m.control.ProcessId(id);
  }
  EXPECT_EQ(s.running, running);
  EXPECT_EQ(s.pids, pids);
}

// The name becomes part of the test's name, so each must be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Operations, ControlScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

// After any operation, Processes is the last table taken, whoever took it.
TEST(ControlProcesses, IsTheLastTableTakenEvenAfterANestedPoll) {
  // MySQL ends after two slices, and a poll during the wait takes a table in between. Processes
  // must then return the later one, taken by the stop itself after the wait: it holds 55 and no
  // longer 20.
  Machine m;
  m.platform.processes = {{20, kMysqld, "MySQLShutdown20", 2}};
  m.control.DetectServers();
  // Processes hands out a shared table. A later detection has to put a new one in its place and
  // not refill this one, or a caller would see its rows change.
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
  // Three kinds of path value: a relative one is taken from the application directory
  // (srv\httpd.exe gives C:\b\srv\httpd.exe), one with a leading backslash from the root of its
  // drive (\ftp\ftpd.exe gives C:\ftp\ftpd.exe), and a missing one falls back to the default.
  test::TempDir dir;
  dir.Write("config.ini",
            "[Files]\r\nApacheExe=srv\\httpd.exe\r\nFTPServ=\\ftp\\ftpd.exe\r\n"
            "[Tools]\r\nInitCommand=first.cmd\r\nRestoreCommand=undo.cmd\r\n");
  ProfileFile settings(dir.Path("config.ini"));
  Machine m;
  // The settings must be attached before ReadExecutables, which resolves and keeps the three
  // paths.
  m.control.SetSettings(&settings);
  m.control.ReadExecutables();

  m.control.Start(ServerId::Apache);
  // The file changes between two starts: InitCommand must take effect at the next hook, while the
  // new ApacheExe and the removal of FTPServ must not.
  dir.Write("config.ini",
            "[Files]\r\nApacheExe=other\\httpd.exe\r\n"
            "[Tools]\r\nInitCommand=second.cmd\r\n");
  // Apache is running already, yet it is launched again: a single Start does not look at the flag,
  // only StartAll skips running servers.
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

// A bundle on a substituted or a mapped drive: the system reports the images of its servers
// by the real place, the panel knows them by the letter it was started from.
struct DriveCase {
  const char* name;
  // Neither letter nor place ends in a backslash, because the tests append "\b\" themselves.
  const char* letter;
  const char* place;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class DriveScenario : public ::testing::TestWithParam<DriveCase> {};

TEST_P(DriveScenario, ServersAreFoundStartedOnceAndStopped) {
  const DriveCase& c = GetParam();
  Machine m(std::string(c.letter) + "\\b\\");
  // Must be set before ReadExecutables, which resolves the final paths through this mapping.
  m.platform.drives[c.letter] = c.place;
  m.control.ReadExecutables();
  const std::string realHttpd = std::string(c.place) + "\\b\\apache\\bin\\httpd.exe";
  // Two paths are kept for each server: the final one to recognise its processes in the table, the
  // one with the drive letter to launch it.
  EXPECT_EQ(realHttpd, m.control.FinalServerPath(ServerId::Apache));
  EXPECT_EQ(std::string(c.letter) + "\\b\\apache\\bin\\httpd.exe",
            m.control.ServerPath(ServerId::Apache));

  // Apache, started by an earlier run, is listed by its real place only.
  m.platform.processes = {{30, realHttpd}};
  // If Apache were compared by its letter path only, it would look stopped and be launched a
  // second time. As it is found, no init hook runs and only MySQL and the FTP server are started.
  m.control.FirstDetection(true);
  EXPECT_TRUE(m.control.IsRunning(ServerId::Apache));
  EXPECT_EQ(30, m.control.ProcessId(ServerId::Apache));
  const std::vector<std::string> started = {
      "table",
      std::string("launch ") + c.letter + "\\b\\mysql\\bin\\mysqld.exe args[ --standalone]",
      "table",
      std::string("launch ") + c.letter + "\\b\\ftpserv\\SlimFTPd.exe dir[" + c.letter +
          "\\b\\ftpserv\\]",
      "table"};
  EXPECT_EQ(Lines(started), Lines(m.platform.calls));

  // The servers it launched are found too, and every one is stopped.
  m.control.Poll();
  // The streamed name tells which server failed, since the loop shares one line for all three.
  for (ServerId id : kAllServers) EXPECT_TRUE(m.control.IsRunning(id)) << Info(id).shownAs;
  m.platform.calls.clear();
  m.control.StopAll();
  // The flags alone would not prove this: a process the stop missed would remain in the platform's
  // list.
  EXPECT_TRUE(m.platform.processes.empty()) << Lines(m.platform.calls);
  for (ServerId id : kAllServers) EXPECT_FALSE(m.control.IsRunning(id)) << Info(id).shownAs;
}

INSTANTIATE_TEST_SUITE_P(Paths, DriveScenario,
                         ::testing::Values(DriveCase{"Substituted", "S:", "C:\\real"},
                                           DriveCase{"MappedNetwork", "Z:",
                                                     "\\\\host\\share\\web"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Missing when the paths are read: its final path is taken after its first launch.
TEST(ControlPaths, MissingExecutableGetsItsFinalPathAfterItsFirstLaunch) {
  // The final path can only be taken from a file that exists, so it is empty at first. Without the
  // second attempt after the launch, the process listed under C:\real would never match S:\b and
  // MySQL would look stopped.
  Machine m("S:\\b\\");
  m.platform.drives["S:"] = "C:\\real";
  m.platform.missingFiles = {"S:\\b\\mysql\\bin\\mysqld.exe"};
  m.control.ReadExecutables();
  EXPECT_EQ("", m.control.FinalServerPath(ServerId::MySql));

  m.platform.missingFiles.clear();  // unpacked meanwhile
  m.control.Start(ServerId::MySql);
  EXPECT_EQ("C:\\real\\b\\mysql\\bin\\mysqld.exe", m.control.FinalServerPath(ServerId::MySql));
  // Start has set flag and id itself; this fresh look proves that the process is now recognised by
  // its final path. 100 is the first unscripted id.
  m.control.DetectServers();
  EXPECT_TRUE(m.control.IsRunning(ServerId::MySql));
  EXPECT_EQ(100, m.control.ProcessId(ServerId::MySql));
}

// A final path may name the file otherwise than the settings do; the table must read the
// processes of either name in full, each name asked for once.
TEST(ControlPaths, TheTableReadsProcessesOfTheFinalNameToo) {
  // MySQL's final path ends in another file name than its configured one, so it contributes two
  // names, the configured one first. Apache and the FTP server have the same name in both paths
  // and are listed once: four names in all.
  Machine m("S:\\b\\");
  m.platform.drives["S:"] = "C:\\real";
  m.platform.finalNames["S:\\b\\mysql\\bin\\mysqld.exe"] =
      "C:\\real\\b\\mysql\\bin\\MYSQLD~1.EXE";
  m.control.ReadExecutables();
  m.control.DetectServers();
  EXPECT_EQ(Lines({"httpd.exe", "mysqld.exe", "MYSQLD~1.EXE", "SlimFTPd.exe"}),
            Lines(m.platform.lastExeNames));
}

TEST(ControlPaths, FinalNamesBecomeTheirUsualForms) {
  EXPECT_EQ("C:\\a\\b.exe", DosPathOfFinalName("\\\\?\\C:\\a\\b.exe"));
  EXPECT_EQ("\\\\host\\share\\b.exe", DosPathOfFinalName("\\\\?\\UNC\\host\\share\\b.exe"));
  EXPECT_EQ("C:\\a\\b.exe", DosPathOfFinalName("C:\\a\\b.exe"));
}

// Slashes, "." and ".." and doubled backslashes in [Files] name the one file that is
// launched, found and stopped.
TEST(ControlPaths, StoredValuesAreTakenInTheirFullForm) {
  // One irregular spelling for each server: forward slashes, "." with "..", and a doubled
  // backslash. All must resolve to the constants at the top, because processes are matched by
  // comparing path text.
  test::TempDir dir;
  dir.Write("config.ini",
            "[Files]\r\nApacheExe=apache/bin/httpd.exe\r\n"
            "MySQLExe=.\\mysql\\bin\\..\\bin\\mysqld.exe\r\n"
            "FTPServ=ftpserv\\\\SlimFTPd.exe\r\n");
  ProfileFile settings(dir.Path("config.ini"));
  Machine m;
  m.control.SetSettings(&settings);
  m.control.ReadExecutables();
  EXPECT_EQ(kHttpd, m.control.ServerPath(ServerId::Apache));
  EXPECT_EQ(kMysqld, m.control.ServerPath(ServerId::MySql));
  EXPECT_EQ(kFtpd, m.control.ServerPath(ServerId::FtpServ));

  m.Polled({{30, kHttpd, "ap30_shutdown"}, {20, kMysqld, "MySQLShutdown20"}});
  EXPECT_TRUE(m.control.IsRunning(ServerId::Apache));
  EXPECT_TRUE(m.control.IsRunning(ServerId::MySql));
  // Apache and MySQL were recognised under their resolved paths, so only the FTP server is left to
  // start, and it is launched by the resolved path as well.
  m.control.StartAll();
  EXPECT_EQ(Lines({kLaunchFtp, "table"}), Lines(m.platform.calls));
}

// Every hook, the restore hook of the exit's stop included, gets the clean stop's time to end
// by itself once the program is ending.
TEST(ControlExit, HooksGetTheStopBoundAtExit) {
  // Apache ends at its event at once, so the restore hook is the one thing here that could hold up
  // the exit.
  Machine m;
  m.Polled({{30, kHttpd, "ap30_shutdown"}});
  // Tells the control that the program is ending; the hook run below is then expected to carry a
  // time limit.
  m.platform.terminated = true;
  m.control.BeginExit();
  m.control.StopAll();
  EXPECT_EQ(Lines({kRestore, "table", "hold 30", "signal ap30_shutdown", "table"}),
            Lines(m.platform.calls));
  // A vector of exactly one element, since braces list the values and do not give a size: one hook
  // ran, and its limit was that of a clean stop.
  EXPECT_EQ(std::vector<unsigned>{ServerControl::kStopTimeoutMs}, m.platform.exitBounds);
  EXPECT_FALSE(m.control.IsRunning(ServerId::Apache));
}

}  // namespace
}  // namespace tarn
