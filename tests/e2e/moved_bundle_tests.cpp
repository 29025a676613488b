// The panel in a bundle whose servers' settings still name the folder it was moved from: the
// question before the first start, ravelto run and waited for, and the question not again.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text.h"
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

}  // namespace
}  // namespace tarn::test
