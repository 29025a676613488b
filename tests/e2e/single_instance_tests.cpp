// One panel per bundle: the real program started a second time, from the same folder (spelt
// otherwise, or reached by another path), from another bundle's, and while a panel that cannot
// be reached holds the bundle.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/platform_win32.h"
#include "core/wide_win32.h"
#include "panel/single_instance.h"
#include "support/driver.h"
#include "support/mapped_drive.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\n";

size_t StartsOf(const TempBundle& bundle, const char* relativeExe) {
  return bundle.Records("start", relativeExe).size();
}

// How the second start reaches the bundle's folder. Through Wine's Unix root the final path is
// the C: folder. A drive letter for the folder (subst, a mapped drive) is not among them: Windows
// resolves it to the real folder too, but Wine keeps the letter in the final path, so there it
// names another bundle.
enum class Via { OtherLetterCase, UnixRoot };
struct SecondStartCase {
  const char* name;
  Via via;
};

class SecondStartTest : public testing::TestWithParam<SecondStartCase> {};

// Even with AutoStart the second start launches nothing: it only brings the running panel's
// hidden window back, restored and in front, and ends without a box. The folder reached by
// another path is the same bundle.
TEST_P(SecondStartTest, ShowsTheFirstAndStartsNothing) {
  PanelRun run("single");
  run.WriteConfig(std::string(kQuiet) + "AutoStart=1\r\n");
  run.Start();
  ASSERT_NE(run.Main(), nullptr);
  ASSERT_TRUE(run.WaitShown());
  // Each stand-in logs its start once it runs, which the launch does not wait for.
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe})
    ASSERT_TRUE(WaitUntil([&] { return StartsOf(run.Bundle(), exe) == 1u; }, 10000)) << exe;
  const size_t startsBefore = RecordsOf(run.Bundle().ReadLog(), "start").size();
  PostMessageW(run.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Main()); }, 5000));

  std::string folder = run.Bundle().Dir();
  switch (GetParam().via) {
    case Via::OtherLetterCase: {
      std::wstring upper = Wide(folder);
      CharUpperW(upper.data());
      folder = Utf8(upper);
      break;
    }
    case Via::UnixRoot:
      folder = ThroughUnixRoot(folder);
      if (folder.empty()) GTEST_SKIP() << "not under Wine";
      break;
  }
  RunningProgram second(folder + "tarnpanel.exe", "", folder);
  ASSERT_TRUE(second.WaitForExit(20000))
      << "the second panel keeps running; its box, if any: "
      << WaitForMessageBox(second.Pid(), 0).text;
  EXPECT_EQ(second.ExitCode(), 0u);

  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Main()) != FALSE; }, 10000))
      << "the running panel's window was not brought back";
  EXPECT_FALSE(IsIconic(run.Main()));
  EXPECT_TRUE(run.Program().Running());
  EXPECT_EQ(RecordsOf(run.Bundle().ReadLog(), "start").size(), startsBefore)
      << "the second start launched a server or a hook";
}

INSTANTIATE_TEST_SUITE_P(Paths, SecondStartTest,
                         testing::Values(SecondStartCase{"OtherLetterCase", Via::OtherLetterCase},
                                         SecondStartCase{"ThroughTheUnixRoot", Via::UnixRoot}),
                         [](const testing::TestParamInfo<SecondStartCase>& info) {
                           return std::string(info.param.name);
                         });

// A panel holds the bundle's name but announced no window it could be reached by (as one that
// runs as administrator is out of reach of a start that does not): the start says so in a box,
// ends when it is answered, and starts nothing.
TEST(SingleInstance, StartThatCannotReachTheRunningPanelSaysSoAndEnds) {
  PanelRun run("unreachable");
  run.WriteConfig(std::string(kQuiet) + "AutoStart=1\r\n");
  Win32Platform platform;
  const std::string name =
      panel::InstanceName(panel::BundleFolder(platform, run.Bundle().Path("tarnpanel.exe")));
  UniqueHandle held(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
  ASSERT_TRUE(held);

  RunningProgram second(run.Bundle().Path("tarnpanel.exe"), "", run.Bundle().Dir());
  const MessageBoxInfo box = WaitForMessageBox(second.Pid(), 20000);
  ASSERT_NE(box.hwnd, nullptr) << "the start ended without a word";
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.text, "Панель управления Tarnwick из этой папки уже запущена.");
  EXPECT_TRUE(Answer(box, IDOK));
  ASSERT_TRUE(second.WaitForExit(20000)) << "the start keeps running after the box";
  EXPECT_EQ(second.ExitCode(), 0u);
  EXPECT_TRUE(RecordsOf(run.Bundle().ReadLog(), "start").empty())
      << "the start launched a server or a hook";
}

TEST(SingleInstance, PanelsOfTwoBundlesRunSideBySide) {
  PanelRun first("first");
  PanelRun second("second");
  first.WriteConfig(kQuiet);
  second.WriteConfig(kQuiet);
  first.Start();
  ASSERT_NE(first.Main(), nullptr);
  ASSERT_TRUE(first.WaitShown());
  second.Start();
  ASSERT_NE(second.Main(), nullptr) << "the other bundle's panel did not start";
  EXPECT_TRUE(second.WaitShown());
  EXPECT_TRUE(first.Program().Running());
  EXPECT_TRUE(second.Program().Running());
}

}  // namespace
}  // namespace tarn::test
