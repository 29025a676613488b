// One panel per bundle: the real program started a second time, from the same folder and from
// another bundle's.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\n";

size_t StartsOf(const TempBundle& bundle, const char* relativeExe) {
  return bundle.Records("start", relativeExe).size();
}

// Even with AutoStart the second start launches nothing: it only brings the running panel's
// hidden window back, restored and in front, and ends.
TEST(SingleInstance, SecondStartFromTheSameBundleShowsTheFirstAndStartsNothing) {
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

  // The folder spelt in other letter case is the same bundle.
  std::wstring upperWide = Wide(run.Bundle().Path("tarnpanel.exe"));
  CharUpperW(upperWide.data());
  const std::string upper = Utf8(upperWide);
  RunningProgram second(upper, "", run.Bundle().Dir());
  ASSERT_TRUE(second.WaitForExit(20000)) << "the second panel keeps running";
  EXPECT_EQ(second.ExitCode(), 0u);

  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Main()) != FALSE; }, 10000))
      << "the running panel's window was not brought back";
  EXPECT_FALSE(IsIconic(run.Main()));
  EXPECT_TRUE(run.Program().Running());
  EXPECT_EQ(RecordsOf(run.Bundle().ReadLog(), "start").size(), startsBefore)
      << "the second start launched a server or a hook";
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
