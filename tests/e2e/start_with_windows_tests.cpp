// "Запускать при входе в Windows" in the real panel started through another spelling of its
// folder: Wine's Unix root (Z:\...) for a folder of drive C:, whose final path is the C: folder,
// as a junction or a substituted drive is on Windows. The Run value names the executable by its
// final path, and the box reads it back.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/platform_win32.h"
#include "core/servers.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "panel/single_instance.h"
#include "support/driver.h"
#include "support/mapped_drive.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kBoxText = "Запускать при входе в Windows";

std::optional<std::string> RunValue(const std::string& name) {
  wchar_t data[2048] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, data,
                   &size) != ERROR_SUCCESS)
    return std::nullopt;
  return Utf8(data);
}

// The bundle's value is gone before the test and after it.
class RunValueCleanup {
 public:
  explicit RunValueCleanup(std::string name) : name_(std::move(name)) { Remove(); }
  ~RunValueCleanup() { Remove(); }
  RunValueCleanup(const RunValueCleanup&) = delete;
  RunValueCleanup& operator=(const RunValueCleanup&) = delete;

 private:
  void Remove() const { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, Wide(name_).c_str()); }
  std::string name_;
};

bool Checked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

enum class Before { Missing, ThroughTheOtherSpelling };

struct OtherSpellingCase {
  const char* name;
  Before before;
  bool shownChecked;
  bool click;  // the box is clicked before "ОК"
};

class StartWithWindowsTest : public testing::TestWithParam<OtherSpellingCase> {};

TEST_P(StartWithWindowsTest, RunValueNamesTheFinalPathAndIsShownChecked) {
  const OtherSpellingCase& c = GetParam();
  PanelRun run("autorun");
  run.WriteConfig("[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n");
  const std::string via = ThroughUnixRoot(run.Bundle().Dir());
  if (via.empty()) GTEST_SKIP() << "not under Wine";

  Win32Platform platform;
  const std::string exe = run.Bundle().Path("tarnpanel.exe");
  const std::optional<std::string> final = platform.FinalPathName(via + "tarnpanel.exe");
  ASSERT_TRUE(final.has_value());
  const std::string finalExe = DosPathOfFinalName(*final);
  ASSERT_TRUE(SamePath(finalExe, DosPathOfFinalName(platform.FinalPathName(exe).value_or(""))))
      << finalExe << " is not the final path of " << exe;
  ASSERT_FALSE(SamePath(finalExe, via + "tarnpanel.exe")) << "no other spelling: " << via;
  // Named as the panel names it: by its folder's final path.
  const std::string instance = panel::InstanceName(panel::BundleFolder(platform, exe));
  const std::string name = "Tarnwick " + instance.substr(instance.find_last_of('.') + 1);
  const RunValueCleanup cleanup(name);
  const std::wstring earlier = Wide("\"" + via + "tarnpanel.exe\"");
  if (c.before == Before::ThroughTheOtherSpelling) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, Wide(name).c_str(), REG_SZ,
                              earlier.c_str(),
                              static_cast<DWORD>((earlier.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }

  run.Start(via);
  ASSERT_NE(run.Main(), nullptr);
  ASSERT_TRUE(run.WaitShown());
  ASSERT_TRUE(run.WaitAnswering());

  HWND settings = run.Open(panel::kCmdConfig, PanelRun::kConfigClass);
  ASSERT_NE(settings, nullptr);
  HWND box = FindChild(settings, "Button", kBoxText);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(Checked(box), c.shownChecked);
  if (c.click) {
    ASSERT_TRUE(Click(box));
  }
  ASSERT_TRUE(Click(FindChild(settings, "Button", "ОК")));
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(settings); }, 10000));
  EXPECT_EQ(RunValue(name), "\"" + finalExe + "\"");

  // Opened again, the box reads the value just written as this executable's.
  settings = run.Open(panel::kCmdConfig, PanelRun::kConfigClass);
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(Checked(FindChild(settings, "Button", kBoxText)));
  ASSERT_TRUE(Click(FindChild(settings, "Button", "Отмена")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithWindowsTest,
    testing::Values(OtherSpellingCase{"CheckedAndConfirmed", Before::Missing, false, true},
                    // An earlier panel wrote the spelling that started it: still this
                    // executable, and "ОК" writes it by its final path.
                    OtherSpellingCase{"EarlierValueConfirmed", Before::ThroughTheOtherSpelling,
                                      true, false}),
    [](const testing::TestParamInfo<OtherSpellingCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tarn::test
