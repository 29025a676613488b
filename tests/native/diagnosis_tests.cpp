// Why a server did not start: a port held by another program refuses the launch with the
// holder's name, a server that stops by itself is reported once with the cause found, and the
// status word tells what the panel is doing while a start or stop runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/text.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::FakeDisplay;
using test::FakePlatform;
using test::Lines;

const std::string kInit = "run-and-wait php\\php.exe -n etc\\init_vh.php";
const std::string kRestore = "run-and-wait php\\php.exe -n etc\\restore_vh.php";
const std::string kOther = "C:\\Program Files\\Other\\server.exe";

// A bundle folder of its own, so that the servers' files can be written.
struct Bundle {
  test::TempDir dir;
  FakePlatform platform;
  FakeDisplay display{platform};
  ServerControl control{platform, dir.Dir()};
  Bundle() { control.SetDisplay(&display); }

  std::string Exe(ServerId id) const { return control.ServerPath(id); }
  std::string Launch(ServerId id) const {
    std::string call = "launch " + Exe(id);
    if (id == ServerId::MySql) call += " args[ --standalone]";
    if (id == ServerId::FtpServ) call += " dir[" + dir.Dir() + "ftpserv\\]";
    return call;
  }
  // The servers' console files in the bundle's temp folder.
  void CaptureConsoles() {
    dir.MakeDir("temp");
    control.SetConsoleFolder(dir.Dir() + "temp\\", "");
  }
  void Write(const std::string& folder, const std::string& file, const std::string& text) {
    std::string path;
    for (size_t at = 0; at <= folder.size();) {
      const size_t end = std::min(folder.find('\\', at), folder.size());
      path += (path.empty() ? "" : "\\") + folder.substr(at, end - at);
      if (!dir.Exists(path)) dir.MakeDir(path);
      at = end + 1;
    }
    dir.Write(folder + "\\" + file, text);
  }
};

// --- a launch refused because another program holds the server's port ---

struct RefusalCase {
  const char* name;
  ServerId server;
  std::function<void(Bundle&)> arrange;
  // The second line of the failure box; empty: the launch goes ahead.
  std::string reason;
  // A port of the server is held, so a process table names the holder before the launch.
  bool held = true;
  // The holder is no server, so a second table reads its path.
  bool holderRead = false;
  // The box's question when the server can move to a free port; answered Нет.
  std::string offer = {};
};

const RefusalCase kRefusals[] = {
    {"ApachesDefaultPortHeldByAnotherProgram", ServerId::Apache,
     [](Bundle& b) {
       b.platform.processes = {{1234, kOther}};
       b.platform.listeners = {{80, 1234}};
     },
     "Порт 80 занят: C:\\Program Files\\Other\\server.exe (PID 1234)", true, true},
    {"SecondListenPortHeldByWindows", ServerId::Apache,
     [](Bundle& b) {
       b.Write("apache\\conf", "httpd.conf", "Listen 8080\r\nListen 127.0.0.1:443 https\r\n");
       b.platform.listeners = {{80, 1234}, {443, 4}};
     },
     "Порт 443 занят: System (PID 4)", true, false,
     "Перенести Apache на свободный порт 8081 и запустить?"},
    {"MySqlsConfiguredPortHeldByAnUnknownOwner", ServerId::MySql,
     [](Bundle& b) {
       b.Write("mysql", "my.ini", "[mysqld]\r\nport=3307\r\n");
       b.platform.listeners = {{3306, 1234}, {3307, 0}};
     },
     "Порт 3307 занят: неизвестный процесс", true, false,
     "Перенести MySQL на свободный порт 3308 и запустить?"},
    {"FtpPortHeldByAProcessThatCannotBeRead", ServerId::FtpServ,
     [](Bundle& b) {
       b.platform.processes = {{1500, "UNKNOWN"}};
       b.platform.listeners = {{21, 1500}};
     },
     "Порт 21 занят: неизвестный процесс (PID 1500)"},
    // Windows' HTTP service holds the port for the services that need it, named through it;
    // a service that needs one of those needs it too.
    {"HttpServiceHolderNamedByTheServicesOnIt", ServerId::Apache,
     [](Bundle& b) {
       b.platform.listeners = {{80, 4}};
       b.platform.services = {{{"W3SVC", "Служба веб-публикации"}, 900, {"HTTP", "WAS"}},
                              {{"Spooler", "Диспетчер печати"}, 901, {"RPCSS"}},
                              {{"WMSVC", ""}, 902, {"W3SVC"}}};
     },
     "Порт 80 занят: System (PID 4) — службы: Служба веб-публикации (W3SVC), WMSVC"},
    {"SvchostHolderNamedByItsServices", ServerId::FtpServ,
     [](Bundle& b) {
       b.platform.processes = {{1500, "C:\\Windows\\System32\\svchost.exe"}};
       b.platform.listeners = {{21, 1500}};
       b.platform.services = {{{"ftpsvc", "Служба FTP"}, 1500, {}},
                              {{"Other", "Другая служба"}, 1501, {}},
                              {{"MSFTPSVC", "Публикация FTP"}, 1500, {}}};
     },
     "Порт 21 занят: C:\\Windows\\System32\\svchost.exe (PID 1500) — службы: Служба FTP "
     "(ftpsvc), Публикация FTP (MSFTPSVC)",
     true, true},
    {"SvchostWithoutServicesAsToday", ServerId::FtpServ,
     [](Bundle& b) {
       b.platform.processes = {{1500, "C:\\Windows\\System32\\svchost.exe"}};
       b.platform.listeners = {{21, 1500}};
     },
     "Порт 21 занят: C:\\Windows\\System32\\svchost.exe (PID 1500)", true, true},
    // The server's own process (started by hand) on its port: launched as ever.
    {"PortHeldByTheServerItself", ServerId::Apache,
     [](Bundle& b) {
       b.platform.processes = {{77, b.Exe(ServerId::Apache)}};
       b.platform.listeners = {{80, 77}};
     },
     ""},
    {"OtherPortsHeld", ServerId::MySql,
     [](Bundle& b) { b.platform.listeners = {{80, 1234}, {3307, 1234}}; }, "", false},
};

class PortRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(PortRefusal, RefusesTheLaunchWithTheReasonOnTheSecondLine) {
  const RefusalCase& c = GetParam();
  Bundle b;
  c.arrange(b);
  b.platform.launches = {{40}};
  b.control.Start(c.server);

  const bool apache = c.server == ServerId::Apache;
  std::vector<std::string> expected;
  if (apache) expected.push_back(kInit);
  if (c.held) expected.push_back("table");
  if (c.holderRead) expected.push_back("table");
  if (c.reason.empty()) {
    expected.push_back(b.Launch(c.server));
    if (apache) expected.insert(expected.end(), {"pause 500", "table"});
    else expected.push_back("table");
    EXPECT_TRUE(b.control.IsRunning(c.server));
    EXPECT_EQ(b.control.ProcessId(c.server), 40);
  } else {
    // With a free port the one box asks whether to move there; Нет leaves it at the refusal.
    const std::string box = "box " + std::string(Info(c.server).launchFailure) + "\n" + c.reason;
    expected.push_back(c.offer.empty() ? box + " [Ошибка, 0]"
                                       : box + "\n\n" + c.offer + " [Ошибка, 36]");
    // The rest of a failed launch as ever: for Apache the restore hook, the pause, the check
    // and the restore hook again.
    if (apache) expected.insert(expected.end(), {kRestore, "pause 500", "table", kRestore});
    else expected.push_back("table");
    EXPECT_FALSE(b.control.IsRunning(c.server));
    EXPECT_EQ(b.control.ProcessId(c.server), -1);
  }
  EXPECT_EQ(Lines(b.platform.calls), Lines(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortRefusal, testing::ValuesIn(kRefusals),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// --- a server that stops by itself ---

struct StopCase {
  const char* name;
  std::function<void(Bundle&)> act;  // from a panel with nothing running, polled once
  std::vector<std::string> reports;  // every report of the whole run, in order
};

void Vanish(Bundle& b, uint32_t pid) {
  auto& ps = b.platform.processes;
  ps.erase(std::remove_if(ps.begin(), ps.end(), [pid](const auto& p) { return p.pid == pid; }),
           ps.end());
}

const StopCase kStops[] = {
    {"DeadWithinFiveSecondsOfItsLaunchNamesTheLastLogLine",
     [](Bundle& b) {
       b.platform.launches = {{40}};
       b.control.Start(ServerId::MySql);
       // written by the server after its launch
       b.Write("mysql\\data", "host.err",
               "2026-12-14 [Note] starting\r\n2026-12-14 [ERROR] Unknown option '--bad'\r\n\r\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
       b.control.Poll();  // once only
     },
     {"report MySQL не запустился | 2026-12-14 [ERROR] Unknown option '--bad'"}},
    // Only what the server wrote since its launch names the cause: an old line is an earlier
    // run's.
    {"OldLogWithNothingNewSinceTheLaunchNamesNothing",
     [](Bundle& b) {
       b.Write("mysql\\data", "host.err", "2026-12-13 [ERROR] Unknown option '--old'\r\n");
       b.platform.launches = {{40}};
       b.control.Start(ServerId::MySql);
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report MySQL не запустился"}},
    {"OnlyTheLinesWrittenSinceTheLaunchCount",
     [](Bundle& b) {
       const std::string old = "[error] an earlier run\n";
       b.Write("apache\\logs", "error.log", old);
       b.platform.launches = {{40}};
       b.control.Start(ServerId::Apache);
       b.dir.Write("apache\\logs\\error.log", old + "[error] Syntax error on line 7\n\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report Apache не запустился | [error] Syntax error on line 7"}},
    {"ALogCutSinceTheLaunchIsNewAsAWhole",
     [](Bundle& b) {
       b.Write("apache\\logs", "error.log", std::string(500, '#') + "\n[error] old\n");
       b.platform.launches = {{40}};
       b.control.Start(ServerId::Apache);
       b.dir.Write("apache\\logs\\error.log", "[error] new\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report Apache не запустился | [error] new"}},
    {"DeadLaterStoppedUnexpectedlyWithoutALogNamesNothing",
     [](Bundle& b) {
       b.platform.launches = {{40}};
       b.control.Start(ServerId::FtpServ);
       b.platform.clock += 6000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report SlimFTP остановлен неожиданно"}},
    {"AHeldPortComesBeforeTheLog",
     [](Bundle& b) {
       b.Write("apache\\logs", "error.log", "[error] make_sock: could not bind\n");
       b.platform.launches = {{40, false}};  // gone before anyone looks
       b.control.Start(ServerId::Apache);
       b.platform.processes.push_back({1234, kOther});
       b.platform.listeners = {{80, 1234}};
       b.control.Poll();
     },
     {"report Apache не запустился | Порт 80 занят: C:\\Program Files\\Other\\server.exe "
      "(PID 1234)"}},
    // What the server printed on its standard output or error comes before its log: a
    // configuration error is printed before the log is opened.
    {"TheConsolesLastLineComesBeforeTheLog",
     [](Bundle& b) {
       b.CaptureConsoles();
       b.platform.launches = {{40}};
       b.control.Start(ServerId::Apache);
       b.Write("apache\\logs", "error.log", "[error] from the log\n");
       b.dir.Write("temp\\httpd.exe.console.log",
                   "httpd.exe: Syntax error on line 39 of C:/x/apache/conf/httpd.conf: "
                   "ServerRoot must be a valid directory\r\n\r\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report Apache не запустился | httpd.exe: Syntax error on line 39 of "
      "C:/x/apache/conf/httpd.conf: ServerRoot must be a valid directory"}},
    {"ABlankConsoleLeavesItToTheLog",
     [](Bundle& b) {
       b.CaptureConsoles();
       b.platform.launches = {{40}};
       b.control.Start(ServerId::MySql);
       b.dir.Write("temp\\mysqld.exe.console.log", std::string("\r\n \0\r", 5));
       b.Write("mysql\\data", "host.err", "[ERROR] from the log\r\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report MySQL не запустился | [ERROR] from the log"}},
    // Not launched in this run: its console file, if any, is another launch's.
    {"AConsoleOfAnotherLaunchCountsNot",
     [](Bundle& b) {
       b.CaptureConsoles();
       b.dir.Write("temp\\SlimFTPd.exe.console.log", "an earlier launch's words\r\n");
       b.platform.processes = {{50, b.Exe(ServerId::FtpServ)}};
       b.control.Poll();
       Vanish(b, 50);
       b.control.Poll();
     },
     {"report SlimFTP остановлен неожиданно"}},
    // Held by another program, the file could not be made afresh: its lines are an earlier
    // launch's, and the log speaks.
    {"AConsoleNotMadeAfreshCountsNot",
     [](Bundle& b) {
       b.CaptureConsoles();
       b.dir.Write("temp\\httpd.exe.console.log", "an earlier launch's words\r\n");
       b.platform.outputFilesHeld = true;
       b.platform.launches = {{40}};
       b.control.Start(ServerId::Apache);
       b.Write("apache\\logs", "error.log", "[error] from the log\n");
       b.platform.clock += 1000;
       Vanish(b, 40);
       b.control.Poll();
     },
     {"report Apache не запустился | [error] from the log"}},
    {"AHeldPortComesBeforeTheConsole",
     [](Bundle& b) {
       b.CaptureConsoles();
       b.platform.launches = {{40, false}};
       b.control.Start(ServerId::Apache);
       b.dir.Write("temp\\httpd.exe.console.log", "(OS 10048) could not bind\r\n");
       b.platform.processes.push_back({1234, kOther});
       b.platform.listeners = {{80, 1234}};
       b.control.Poll();
     },
     {"report Apache не запустился | Порт 80 занят: C:\\Program Files\\Other\\server.exe "
      "(PID 1234)"}},
    {"StartedByHandThenEnded",
     [](Bundle& b) {
       b.platform.processes = {{50, b.Exe(ServerId::MySql)}};
       b.control.Poll();
       Vanish(b, 50);
       b.control.Poll();
     },
     {"report MySQL остановлен неожиданно"}},
    {"OwnStopIsNoSurprise",
     [](Bundle& b) {
       b.platform.launches = {{40}};
       b.control.Start(ServerId::FtpServ);
       b.control.Poll();
       b.control.Stop(ServerId::FtpServ);
       b.control.Poll();
     },
     {}},
    // The termination failed, so the flag stays set; the server then ends after all.
    {"OwnStopThatFailedIsNoSurpriseEither",
     [](Bundle& b) {
       b.platform.launches = {{40}};
       b.control.Start(ServerId::FtpServ);
       b.platform.killFailures[40] = 5;
       b.control.Stop(ServerId::FtpServ);
       Vanish(b, 40);
       b.control.Poll();
     },
     {}},
    // A poll nested in the clean-stop wait sees MySQL still running, the next one sees it gone.
    {"PollsNestedInTheStopWait",
     [](Bundle& b) {
       b.platform.processes = {{50, b.Exe(ServerId::MySql), "MySQLShutdown50", 2}};
       b.control.Poll();
       b.platform.Nested("slice 100", [&b] { b.control.Poll(); }, 1);
       b.platform.Nested("slice 100", [&b] { b.control.Poll(); }, 2);
       b.control.Stop(ServerId::MySql);
       b.control.Poll();
     },
     {}},
    {"RunningAgainAfterAnOwnStopCountsAgain",
     [](Bundle& b) {
       b.platform.launches = {{40}};
       b.control.Start(ServerId::FtpServ);
       b.control.Stop(ServerId::FtpServ);
       b.control.Poll();
       b.platform.processes = {{60, b.Exe(ServerId::FtpServ)}};
       b.control.Poll();
       Vanish(b, 60);
       b.control.Poll();
     },
     {"report SlimFTP остановлен неожиданно"}},
};

class UnexpectedStop : public testing::TestWithParam<StopCase> {};

TEST_P(UnexpectedStop, IsReportedOnceWithItsCause) {
  Bundle b;
  b.control.Poll();
  GetParam().act(b);
  std::vector<std::string> reports;
  for (const std::string& call : b.platform.calls)
    if (call.rfind("report ", 0) == 0) reports.push_back(call);
  EXPECT_EQ(Lines(reports), Lines(GetParam().reports)) << Lines(b.platform.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Polls, UnexpectedStop, testing::ValuesIn(kStops),
    [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// --- the servers' console files ---

// Each launch names its server's own file in the folder given, made anew; none without one.
TEST(ConsoleFiles, EachLaunchGetsItsServersOwnFile) {
  struct Row {
    const char* folder;  // under the bundle; nullptr: none given
    const char* prefix;
  };
  for (const Row& row : {Row{"temp\\", ""}, Row{"tmp\\", "Tarnwick.Panel.0123abcd."},
                         Row{nullptr, ""}}) {
    SCOPED_TRACE(row.folder ? row.folder : "no folder");
    Bundle b;
    if (row.folder) {
      b.dir.MakeDir(std::string(row.folder).substr(0, std::strlen(row.folder) - 1));
      b.control.SetConsoleFolder(b.dir.Dir() + row.folder, row.prefix);
      b.dir.Write(std::string(row.folder) + row.prefix + "mysqld.exe.console.log", "old\r\n");
    }
    std::vector<std::string> launches;
    for (ServerId id : kAllServers) {
      b.control.Start(id);
      std::string expected = b.Launch(id);
      if (row.folder) {
        const std::string file = std::string(row.folder) + row.prefix +
                                 ExtractExeName(b.Exe(id)) + ".console.log";
        expected += " out[" + b.dir.Dir() + file + "]";
        EXPECT_EQ(b.control.ConsolePath(id), b.dir.Dir() + file);
      } else {
        EXPECT_EQ(b.control.ConsolePath(id), "");
      }
      launches.push_back(expected);
    }
    std::vector<std::string> seen;
    for (const std::string& call : b.platform.calls)
      if (call.rfind("launch ", 0) == 0) seen.push_back(call);
    EXPECT_EQ(Lines(seen), Lines(launches));
    if (row.folder) {
      EXPECT_EQ(b.dir.Read(std::string(row.folder) + row.prefix + "mysqld.exe.console.log"), "")
          << "made anew at the launch";
    }
  }
}

// A console file that grows past its cap loses its oldest lines at the next poll while the
// server runs; its newest stay, whole.
TEST(ConsoleFiles, AreCutBackToTheirNewestLinesAtThePoll) {
  Bundle b;
  b.CaptureConsoles();
  b.control.Start(ServerId::FtpServ);
  const std::string file = "temp\\SlimFTPd.exe.console.log";
  std::string text;
  for (int i = 0; text.size() <= ServerControl::kConsoleCapBytes; ++i)
    text += "[" + std::to_string(i) + "] Соединение принято\r\n";
  text += "the newest line\r\n";
  b.dir.Write(file, text);
  b.control.Poll();
  const std::string kept = b.dir.Read(file);
  EXPECT_LE(kept.size(), ServerControl::kConsoleKeptBytes);
  EXPECT_EQ(kept.front(), '[') << "begins at a line's start";
  EXPECT_EQ(text.substr(text.size() - kept.size()), kept);

  // Below the cap again: left alone until it grows past it.
  b.dir.Write(file, kept + "one more\r\n");
  b.control.Poll();
  EXPECT_EQ(b.dir.Read(file), kept + "one more\r\n");
}

// A server that printed more than the cap before its error is reported with that error, read
// before the poll cuts the file.
TEST(ConsoleFiles, AChattyServersLastWordsNameTheCause) {
  Bundle b;
  b.CaptureConsoles();
  b.platform.launches = {{40}};
  b.control.Start(ServerId::Apache);
  std::string text;
  while (text.size() <= 3 * ServerControl::kConsoleCapBytes)
    text += "[notice] Загрузка модуля номер такой-то\r\n";
  text += "httpd.exe: Syntax error on line 39\r\n";
  b.dir.Write("temp\\httpd.exe.console.log", text);
  b.platform.clock += 1000;
  Vanish(b, 40);
  b.control.Poll();
  std::vector<std::string> reports;
  for (const std::string& call : b.platform.calls)
    if (call.rfind("report ", 0) == 0) reports.push_back(call);
  EXPECT_EQ(Lines(reports), Lines({"report Apache не запустился | httpd.exe: Syntax error on line 39"}));
  EXPECT_LE(b.dir.Read("temp\\httpd.exe.console.log").size(), ServerControl::kConsoleCapBytes);
}

// The bundle's temp folder when files can be made there; else the user's, named by the
// instance; else none.
TEST(ConsoleFiles, FallBackToTheUsersTempFolderWhereTheBundlesRefuses) {
  struct Row {
    const char* what;
    bool bundleTemp;          // the bundle has temp\ ...
    bool bundleTempWritable;  // ... and new files can be made in it
    bool userTemp;            // the system gives a temporary folder ...
    bool userTempWritable;    // ... and new files can be made in it
    const char* chosen;       // "bundle", "user" or "" for none
  };
  const Row rows[] = {
      {"a writable temp", true, true, true, true, "bundle"},
      {"no temp", false, false, true, true, "user"},
      {"a read-only temp", true, false, true, true, "user"},
      {"a read-only temp and user temp", true, false, true, false, ""},
      {"a read-only temp and no user temp", true, false, false, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bundle b;
    if (row.bundleTemp) b.dir.MakeDir("temp");
    if (!row.bundleTempWritable) b.platform.unwritableFolders.push_back(b.dir.Dir() + "temp\\");
    b.dir.MakeDir("usertemp");
    const std::string userTemp = b.dir.Dir() + "usertemp\\";
    b.platform.userTemp = row.userTemp ? std::optional<std::string>(userTemp) : std::nullopt;
    if (!row.userTempWritable) b.platform.unwritableFolders.push_back(userTemp);
    b.control.ChooseConsoleFolder("Tarnwick.Panel.0123abcd.");

    const std::string chosen = row.chosen;
    const std::string expected =
        chosen == "bundle" ? b.dir.Dir() + "temp\\httpd.exe.console.log"
        : chosen == "user" ? userTemp + "Tarnwick.Panel.0123abcd.httpd.exe.console.log"
                           : "";
    EXPECT_EQ(b.control.ConsolePath(ServerId::Apache), expected);
    std::vector<std::string> probes = {"probe " + b.dir.Dir() + "temp\\"};
    if (row.userTemp && chosen != "bundle") probes.push_back("probe " + userTemp);
    EXPECT_EQ(Lines(b.platform.calls), Lines(probes));
  }
}

// "Журнал ошибок" opens the console file when it holds something and is newer than the log.
TEST(ConsoleFiles, TheLogToShowIsTheNewerOneWithText) {
  struct Row {
    const char* what;
    const char* console;  // nullptr: none
    long long consoleTime;
    const char* log;      // nullptr: none
    long long logTime;
    const char* shown;    // "console", "log" or "" for nothing
  };
  const Row rows[] = {
      {"neither", nullptr, 0, nullptr, 0, ""},
      {"only the log", nullptr, 0, "x\n", 1000, "log"},
      {"only the console", "x\n", 1000, nullptr, 0, "console"},
      {"an empty console", "", 2000, "x\n", 1000, "log"},
      {"an empty console alone", "", 2000, nullptr, 0, ""},
      {"the console newer", "x\n", 2000, "x\n", 1000, "console"},
      {"the log newer", "x\n", 1000, "x\n", 2000, "log"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Bundle b;
    b.CaptureConsoles();
    const std::string console = "temp\\httpd.exe.console.log";
    const std::string log = "apache\\logs\\error.log";
    if (row.console) {
      b.dir.Write(console, row.console);
      b.dir.SetWriteTime(console, row.consoleTime);
    }
    if (row.log) {
      b.Write("apache\\logs", "error.log", row.log);
      b.dir.SetWriteTime(log, row.logTime);
    }
    const std::optional<std::string> shown = b.control.LogToShow(ServerId::Apache);
    const std::string expected = std::string(row.shown) == "console" ? b.dir.Path(console)
                                 : std::string(row.shown) == "log"   ? b.dir.Path(log)
                                                                     : "";
    EXPECT_EQ(shown.value_or(""), expected);
  }
}

// --- the status word while an operation runs ---

TEST(ActivityWords, AreTheOperationsOwn) {
  EXPECT_STREQ(ActivityWord(ServerActivity::Starting), "запуск...");
  EXPECT_STREQ(ActivityWord(ServerActivity::Stopping), "остановка...");
  EXPECT_EQ(ActivityWord(ServerActivity::Idle), nullptr);
}

TEST(Activity, SpansTheHooksThePauseAndTheCleanStopWait) {
  Bundle b;
  b.display.showsActivity = true;
  b.platform.launches = {{40}};
  b.control.Start(ServerId::Apache);
  EXPECT_EQ(Lines(b.platform.calls),
            Lines({"busy Apache запуск...", kInit, b.Launch(ServerId::Apache), "pause 500",
                   "table", "idle Apache"}));

  b.platform.calls.clear();
  b.platform.processes = {{50, b.Exe(ServerId::MySql), "MySQLShutdown50", 2}};
  b.control.Stop(ServerId::MySql);
  EXPECT_EQ(Lines(b.platform.calls),
            Lines({"busy MySQL остановка...", "table", "hold 50", "signal MySQLShutdown50",
                   "slice 100",
                   "slice 100", "table", "idle MySQL"}));
}

// A start from the tray while a stop waits is ignored, so the stop's word stands until the stop
// has ended and no other server shows a word meanwhile.
TEST(Activity, NestedCommandLeavesTheRunningOperationsWord) {
  Bundle b;
  b.display.showsActivity = true;
  b.platform.processes = {{50, b.Exe(ServerId::MySql), "MySQLShutdown50", 2}};
  b.platform.Nested("slice 100", [&b] { b.control.Start(ServerId::FtpServ); }, 1);
  b.control.Stop(ServerId::MySql);
  std::vector<std::string> activity;
  for (const std::string& call : b.platform.calls)
    if (call.rfind("busy ", 0) == 0 || call.rfind("idle ", 0) == 0) activity.push_back(call);
  EXPECT_EQ(Lines(activity), Lines({"busy MySQL остановка...", "idle MySQL"}));


  // A restart shows each half in turn.
  activity.clear();
  b.platform.calls.clear();
  b.platform.processes = {{51, b.Exe(ServerId::MySql), "MySQLShutdown51", 1}};
  b.control.DetectServers();
  b.control.Restart(ServerId::MySql);
  for (const std::string& call : b.platform.calls)
    if (call.rfind("busy ", 0) == 0 || call.rfind("idle ", 0) == 0) activity.push_back(call);
  EXPECT_EQ(Lines(activity), Lines({"busy MySQL остановка...", "idle MySQL",
                                    "busy MySQL запуск...", "idle MySQL"}));
}

}  // namespace
}  // namespace tarn
