// The panel in a bundle whose servers' settings still name the folder it was moved from: the
// question before the first start, ravelto run and waited for, and the question not again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ansi.h"
#include "core/server_encodings.h"
#include "core/server_facts_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

constexpr const char* kRavelto = "ravelto.exe";
const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\n";

class MovedBundleTest : public testing::Test {
 protected:
  // The bundle with its settings as given and ravelto's stand-in, the panel shown.
  void StartShown(const std::string& httpdConf, const std::string& myIni = "") {
    run.Bundle().WriteFile("apache\\conf\\httpd.conf", httpdConf);
    if (!myIni.empty()) run.Bundle().WriteFile("mysql\\my.ini", myIni);
    run.Bundle().PlaceStandin(kRavelto);
    // Long enough that a start that did not wait for it would come before its end.
    run.Bundle().SetStandinOptions(kRavelto, {"wait=1000"});
    run.WriteConfig(kQuiet);
    run.Start();
    ASSERT_NE(run.Main(), nullptr) << "the main window never appeared";
    ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  }
  // A server's start button, clicked without waiting: a box may hold the click.
  void ClickStart(int top) { ClickAsync(run.ControlAt(143, top, "Button")); }
  bool WaitStarts(const char* exe, size_t count) {
    return WaitUntil([&] { return run.Bundle().Records("start", exe).size() == count; }, 20000);
  }
  // The bundle's folder as the box names it, without its final backslash.
  std::string Folder() const {
    const std::string& dir = run.Bundle().Dir();
    return dir.substr(0, dir.size() - 1);
  }

  PanelRun run{"moved"};
};

constexpr int kApacheTop = 8;
constexpr int kMySqlTop = 51;
const char* const kMovedHttpd = "ServerRoot \"C:/old/tw\"\r\n";
const char* const kMovedMyIni = "[mysqld]\r\nbasedir=C:\\\\old\\\\tw\\\\mysql\r\n";

TEST_F(MovedBundleTest, YesRunsRaveltoAndStartsApacheOnceItHasEnded) {
  StartShown(kMovedHttpd);
  ClickStart(kApacheTop);
  const MessageBoxInfo box = WaitForMessageBox(run.Pid(), 10000);
  ASSERT_NE(box.hwnd, nullptr) << "no question";
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.text, "Папка Tarnwick перенесена из C:\\old\\tw в " + Folder() +
                          ". Исправить пути в настройках серверов сейчас?");
  ASSERT_TRUE(Answer(box, IDYES));
  ASSERT_TRUE(WaitStarts(kApacheExe, 1)) << "Apache was not started";

  // ravelto from the bundle with -a, ended before Apache began.
  const std::vector<StandinRecord> log = run.Bundle().ReadLog();
  std::vector<std::string> order;
  for (const StandinRecord& r : log) {
    const std::string exe = ExtractExeName(r.exe);
    if (exe != "php.exe") order.push_back(r.event + " " + exe);  // the hook's
  }
  const std::vector<std::string> expected = {"start ravelto.exe", "timed-exit ravelto.exe",
                                             "start httpd.exe"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(log.front().commandLine, "\"" + run.Bundle().Path(kRavelto) + "\" -a");
}

TEST_F(MovedBundleTest, NoStartsAtOnceAndIsNotAskedAgain) {
  StartShown(kMovedHttpd, kMovedMyIni);
  ClickStart(kApacheTop);
  const MessageBoxInfo box = WaitForMessageBox(run.Pid(), 10000);
  ASSERT_NE(box.hwnd, nullptr) << "no question";
  ASSERT_TRUE(Answer(box, IDNO));
  ASSERT_TRUE(WaitStarts(kApacheExe, 1)) << "Apache was not started";

  // A question would hold the launch back: the start itself shows that none came.
  ASSERT_TRUE(run.WaitIdle());
  ClickStart(kMySqlTop);
  EXPECT_TRUE(WaitStarts(kMySqlExe, 1)) << "MySQL was not started";
  ASSERT_TRUE(run.WaitIdle());
  ClickStart(kApacheTop);  // stops it
  ASSERT_TRUE(WaitUntil(
      [&] { return run.Bundle().Records("clean-exit", kApacheExe).size() == 1; }, 20000));
  ASSERT_TRUE(run.WaitIdle());
  ClickStart(kApacheTop);
  EXPECT_TRUE(WaitStarts(kApacheExe, 2)) << "Apache was not started again";
  EXPECT_TRUE(run.Bundle().Records("start", kRavelto).empty());
}

// Some hand-made configurations name the bundle's own apache folder as ServerRoot.
TEST_F(MovedBundleTest, ServerRootInsideTheBundleAsksNothing) {
  StartShown("ServerRoot \"" + ReplaceAll(Folder(), "\\", "/") + "/apache\"\r\n");
  ClickStart(kApacheTop);
  EXPECT_TRUE(WaitStarts(kApacheExe, 1)) << "Apache was held back";
  EXPECT_TRUE(run.Bundle().Records("start", kRavelto).empty());
}

TEST_F(MovedBundleTest, UnixStyleServerRootOfTheSameFolderAsksNothing) {
  const std::string dir = run.Bundle().Dir();
  const std::string unixStyle = ReplaceAll(dir.substr(2, dir.size() - 3), "\\", "/");
  StartShown("ServerRoot \"" + unixStyle + "\"\r\n");
  ClickStart(kApacheTop);
  EXPECT_TRUE(WaitStarts(kApacheExe, 1)) << "Apache was held back";
  EXPECT_TRUE(run.Bundle().Records("start", kRavelto).empty());
}

// MySQL reads basedir in [mariadb] as in [mysqld]; the question before its start says so.
TEST_F(MovedBundleTest, BaseDirInAnyGroupTheServerReadsAsksBeforeMySql) {
  StartShown("Listen 80\r\n", "[mysqld]\r\nport=3306\r\n[mariadb]\r\nbasedir=C:/old/tw/mysql\r\n");
  ClickStart(kMySqlTop);
  const MessageBoxInfo box = WaitForMessageBox(run.Pid(), 10000);
  ASSERT_NE(box.hwnd, nullptr) << "no question";
  EXPECT_EQ(box.text, "Папка Tarnwick перенесена из C:\\old\\tw в " + Folder() +
                          ". Исправить пути в настройках серверов сейчас?");
  ASSERT_TRUE(Answer(box, IDNO));
  EXPECT_TRUE(WaitStarts(kMySqlExe, 1)) << "MySQL was not started";
}

// --- my.ini as ravelto wrote it, in a folder beyond ASCII ----------------------------------------

struct WrittenCase {
  const char* name;
  const char* mysqld;  // the fixture that is mysql\bin\mysqld.exe
  bool utf8Manifest;   // whether its manifest asks for UTF-8
};

void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }

class RaveltoWrittenTest : public testing::TestWithParam<WrittenCase> {
 protected:
  PanelRun run{"перенос"};
};

// Both programs read the facts of mysql\bin\mysqld.exe, a fixture that is never run; the server
// the panel starts is a stand-in beside it, named in config.ini.
constexpr const char* kStartedMySql = "mysql\\bin\\mysqld-standin.exe";

TEST_P(RaveltoWrittenTest, MySqlStartsWithoutAQuestion) {
  const WrittenCase& c = GetParam();
  ASSERT_EQ(AnsiCodePage(), 1251u) << "the prefix's code page";
  TempBundle& bundle = run.Bundle();
  const auto copy = [](const std::string& from, const std::string& to) {
    return CopyFileW(Wide(from).c_str(), Wide(to).c_str(), FALSE) != 0;
  };
  ASSERT_TRUE(copy(BinDir() + c.mysqld + ".exe", bundle.Path(kMySqlExe)));
  ASSERT_TRUE(copy(BinDir() + kRavelto, bundle.Path(kRavelto)));
  bundle.PlaceStandin(kStartedMySql);
  bundle.WriteFile("php\\php.ini", "[PHP]\r\nengine = On\r\n");
  bundle.WriteFile("mysql\\my.ini", kMovedMyIni);
  bundle.WriteFile("apache\\conf\\httpd.conf", kMovedHttpd);
  {
    RunningProgram ravelto(bundle.Path(kRavelto), "-a", bundle.Dir());
    const MessageBoxInfo box = WaitForMessageBox(ravelto.Pid(), 15000);
    ASSERT_NE(box.hwnd, nullptr) << "ravelto showed no box";
    EXPECT_EQ(box.text, "Настройка конфигурационных файлов завершена.");
    ASSERT_TRUE(Answer(box, IDOK));
    ASSERT_TRUE(ravelto.WaitForExit(15000)) << "ravelto did not end";
  }
  // A mysqld.exe that asks for UTF-8 gets it only from Windows 10 1903 on.
  const bool utf8 = c.utf8Manifest && WindowsBuildNumber() >= kFirstBuildWithUtf8CodePage;
  const std::string myIni = bundle.ReadFile("mysql\\my.ini");
  ASSERT_NE(myIni.find(*Encode("перенос", utf8 ? TextEncoding::Utf8 : TextEncoding::Ansi)),
            std::string::npos)
      << "my.ini not written in the encoding its server reads:\n" << myIni;

  run.WriteConfig(std::string(kQuiet) + "[Files]\r\nMySQLExe=" + kStartedMySql + "\r\n");
  run.Start();
  ASSERT_NE(run.Main(), nullptr) << "the main window never appeared";
  ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  ClickAsync(run.ControlAt(143, kMySqlTop, "Button"));
  // A question would hold the launch back: the start itself shows that none came.
  EXPECT_TRUE(WaitUntil([&] { return bundle.Records("start", kStartedMySql).size() == 1; }, 20000))
      << "MySQL was not started; the panel shows: " << WaitForMessageBox(run.Pid(), 1000).text;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RaveltoWrittenTest,
    testing::Values(WrittenCase{"AnsiMysqld", "pe_fixture_mysqld_ansi", false},
                    WrittenCase{"Utf8Mysqld", "pe_fixture_mysqld_utf8", true}),
    [](const testing::TestParamInfo<WrittenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::test
