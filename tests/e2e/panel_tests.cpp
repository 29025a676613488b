// The panel's main window and tray, driven from outside through window messages: the servers'
// buttons and state, the shortcuts' refusals, hiding and exiting, and the start-up settings.
#include <windows.h>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/platform_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/mapped_drive.h"
#include "panel/commands.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

const char* const kRunning = "работает";
const char* const kStopped = "отключен";
const char* const kStart = "Запуск";
const char* const kStop = "Остановка";

// One server row of the main window.
struct Row {
  const char* name;
  int panelTop;     // pnl* at (8, panelTop)
  POINT button;     // bb* start/stop button
  const char* exe;  // relative to the bundle
};
const Row kApacheRow{"Apache", 8, {143, 8}, kApacheExe};
const Row kMySqlRow{"MySQL", 51, {143, 51}, kMySqlExe};
const Row kFtpRow{"SlimFTP", 94, {143, 93}, kFtpServExe};

// No balloon by default: it would only cover the screen the pixel checks read.
const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\n";

class PanelTest : public testing::Test {
 protected:
  void StartPanel(const std::string& config = kQuiet) {
    run.WriteConfig(config);
    run.Start();
    ASSERT_NE(run.Main(), nullptr) << "the main window never appeared";
  }
  void StartShown(const std::string& config = kQuiet) {
    StartPanel(config);
    ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  }

  HWND StatusLabel(const Row& row) const {
    HWND panel = run.ControlAt(8, row.panelTop, nullptr);
    if (!panel) return nullptr;
    HWND label = FindChild(panel, "Static", kRunning);
    return label ? label : FindChild(panel, "Static", kStopped);
  }
  HWND Button(const Row& row) const { return run.ControlAt(row.button.x, row.button.y, "Button"); }
  std::string Status(const Row& row) const {
    HWND label = StatusLabel(row);
    return label ? GetText(label) : "(no status label)";
  }
  bool WaitStatus(const Row& row, const char* word, int timeoutMs = 8000) const {
    return WaitUntil([&] { return Status(row) == word; }, timeoutMs);
  }

  std::vector<StandinRecord> Records(const std::string& event, const char* exe) const {
    return run.Bundle().Records(event, exe);
  }

  // Counts the label's pixels of the colour; its top-level window is brought up first.
  int PixelsOf(HWND label, COLORREF colour) const {
    if (PixelColour(label, 0, 0) == CLR_INVALID) return -1;
    RECT r = ClientRectOnScreen(label);
    HDC screen = GetDC(nullptr);
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (GetPixel(screen, x, y) == colour) ++count;
    ReleaseDC(nullptr, screen);
    return count;
  }

  // Answers the exit question (when it comes) and waits for the panel to end.
  MessageBoxInfo RequestExit() {
    run.Command(panel::kCmdExit);
    return WaitForMessageBox(run.Pid(), 5000);
  }

  PanelRun run;
};

// --- the servers' buttons ---

struct ButtonCase {
  const char* name;
  Row row;
  std::vector<std::string> options;  // of the stand-in
  int cleanExits;                    // "clean-exit" lines a stop leaves in the log
};

class ServerButtonTest : public PanelTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ServerButtonTest, StartsThenStopsItsServer) {
  const ButtonCase& c = GetParam();
  if (!c.options.empty()) run.Bundle().SetStandinOptions(c.row.exe, c.options);
  StartShown();
  HWND button = Button(c.row);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(Status(c.row), kStopped);
  EXPECT_EQ(GetText(button), kStart);

  ASSERT_TRUE(Click(button, 20000));
  EXPECT_EQ(Status(c.row), kRunning);
  EXPECT_EQ(GetText(button), kStop);
  ASSERT_TRUE(WaitUntil([&] { return !Records("start", c.row.exe).empty(); }, 10000))
      << "the server was not launched";
  const auto starts = Records("start", c.row.exe);
  EXPECT_TRUE(ProcessAlive(starts.front().pid));
  HWND label = StatusLabel(c.row);
  EXPECT_GT(PixelsOf(label, RGB(0, 128, 0)), 0) << "no green in the status word";

  ASSERT_TRUE(Click(button, 20000));
  EXPECT_EQ(Status(c.row), kStopped);
  EXPECT_EQ(GetText(button), kStart);
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(starts.front().pid); }, 5000));
  EXPECT_EQ(static_cast<int>(Records("clean-exit", c.row.exe).size()), c.cleanExits);
  EXPECT_GT(PixelsOf(StatusLabel(c.row), RGB(255, 0, 0)), 0) << "no red in the status word";
}

INSTANTIATE_TEST_SUITE_P(
    Panel, ServerButtonTest,
    testing::Values(
        // Apache's parent and its child both end through the parent's shutdown event.
        ButtonCase{"Apache", kApacheRow, {"child=1"}, 2},
        ButtonCase{"MySQL", kMySqlRow, {}, 1},
        // The FTP server has no shutdown event: it is terminated.
        ButtonCase{"FtpServer", kFtpRow, {}, 0}),
    [](const testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(PanelTest, ServerStartedAndEndedOutsideThePanelIsFollowedByThePoll) {
  StartShown();
  ASSERT_EQ(Status(kMySqlRow), kStopped);
  {
    TestProcess byHand(run.Bundle().Path(kMySqlExe));
    ASSERT_TRUE(byHand.Started());
    EXPECT_TRUE(WaitStatus(kMySqlRow, kRunning)) << Status(kMySqlRow);
    EXPECT_EQ(GetText(Button(kMySqlRow)), kStop);
    byHand.Terminate();
  }
  EXPECT_TRUE(WaitStatus(kMySqlRow, kStopped)) << Status(kMySqlRow);
  EXPECT_EQ(GetText(Button(kMySqlRow)), kStart);
}

TEST_F(PanelTest, FailedLaunchShowsTheErrorAndStaysStopped) {
  ASSERT_TRUE(DeleteFileW(Wide(run.Bundle().Path(kApacheExe)).c_str()));
  StartShown();
  ClickAsync(Button(kApacheRow));
  MessageBoxInfo box = WaitForMessageBox(run.Pid(), 10000);
  ASSERT_NE(box.hwnd, nullptr) << "no error box";
  EXPECT_EQ(box.title, "Ошибка");
  EXPECT_EQ(box.text, "Не удалось запустить Apache Server");
  ASSERT_TRUE(Answer(box, IDOK));
  EXPECT_TRUE(WaitStatus(kApacheRow, kStopped));
  EXPECT_TRUE(WaitUntil([&] { return GetText(Button(kApacheRow)) == kStart; }, 5000));
}

// --- shortcuts refused while their servers are stopped ---

struct RefusalCase {
  const char* name;
  POINT button;  // {0, 0}: a tray command instead
  unsigned command;
  const char* message;
};

class RefusalTest : public PanelTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesWithTheErrorBox) {
  const RefusalCase& c = GetParam();
  StartShown();
  if (c.button.x != 0)
    ClickAsync(run.ControlAt(c.button.x, c.button.y, "Button"));
  else
    run.Command(c.command);
  MessageBoxInfo box = WaitForMessageBox(run.Pid(), 5000);
  ASSERT_NE(box.hwnd, nullptr) << "no refusal";
  EXPECT_EQ(box.title, "Ошибка");
  EXPECT_EQ(box.text, c.message);
  EXPECT_NE(FindChildById(box.hwnd, IDOK), nullptr);
  EXPECT_EQ(FindChildById(box.hwnd, IDNO), nullptr);
  EXPECT_TRUE(Answer(box, IDOK));
}

INSTANTIATE_TEST_SUITE_P(
    Panel, RefusalTest,
    testing::Values(
        RefusalCase{"LocalhostButton", {223, 8}, 0, "Необходимо запустить Apache."},
        RefusalCase{"PhpMyAdminButton", {223, 40}, 0, "Необходимо запустить Apache и MySQL."},
        RefusalCase{"MySqlClientButton", {223, 74}, 0, "Необходимо запустить MySQL."},
        RefusalCase{"SypexDumperItem", {0, 0}, panel::kCmdSypexDumper,
                    "Необходимо запустить Apache и MySQL."},
        RefusalCase{"SitesListItem", {0, 0}, panel::kCmdSitesList, "Необходимо запустить Apache."},
        RefusalCase{"LocalhostItem", {0, 0}, panel::kCmdLocalhost, "Необходимо запустить Apache."}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// --- hiding and exiting ---

TEST_F(PanelTest, CloseBoxOnlyHidesAndTheTrayIconTogglesTheWindow) {
  StartShown();
  PostMessageW(run.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Main()); }, 5000));
  EXPECT_TRUE(NoMessageBox(run.Pid(), 500));
  EXPECT_TRUE(run.Program().Running());

  run.TrayMouse(WM_LBUTTONUP);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Main()) != FALSE; }, 5000));
  run.TrayMouse(WM_LBUTTONUP);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Main()); }, 5000));
  // The tray item brings it back for good.
  run.Command(panel::kCmdMainWindow);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Main()) != FALSE; }, 5000));
}

TEST_F(PanelTest, ExitAsksAndNoChangesNothingYesSavesThePositions) {
  StartShown();
  MessageBoxInfo box = RequestExit();
  ASSERT_NE(box.hwnd, nullptr);
  EXPECT_EQ(box.title, "Подтверждение");
  EXPECT_EQ(box.text, "Завершить работу панели управления?");
  ASSERT_TRUE(Answer(box, IDNO));
  EXPECT_FALSE(run.Program().WaitForExit(1000));
  EXPECT_TRUE(IsWindowVisible(run.Main()));
  // After a No the close box hides again rather than ending the program.
  PostMessageW(run.Main(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(run.Main()); }, 5000));
  EXPECT_TRUE(NoMessageBox(run.Pid(), 500));

  RECT where = {};
  GetWindowRect(run.Main(), &where);
  box = RequestExit();
  ASSERT_NE(box.hwnd, nullptr);
  ASSERT_TRUE(Answer(box, IDYES));
  ASSERT_TRUE(run.Program().WaitForExit(15000));
  const std::string ini = run.ReadConfig();
  EXPECT_NE(ini.find("[MainWindow]"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Left=" + std::to_string(where.left) + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Top=" + std::to_string(where.top) + "\r\n"), std::string::npos) << ini;
  EXPECT_NE(ini.find("[Toolbar]"), std::string::npos) << ini;
}

TEST_F(PanelTest, ExitWithoutCloseQueryEndsAtOnce) {
  StartShown(std::string(kQuiet) + "CloseQuery=0\r\n");
  ClickAsync(run.ControlAt(223, 105, "Button"));  // "Выход"
  EXPECT_TRUE(run.Program().WaitForExit(15000));
  EXPECT_NE(run.ReadConfig().find("[MainWindow]"), std::string::npos);
}

TEST_F(PanelTest, LogOffRunsTheNormalShutdownWithoutAsking) {
  StartShown(std::string(kQuiet) + "AutoStop=1\r\n");
  ASSERT_TRUE(Click(Button(kMySqlRow), 20000));
  ASSERT_EQ(Status(kMySqlRow), kRunning);
  DWORD_PTR answer = 0;
  ASSERT_NE(SendMessageTimeoutW(run.Main(), WM_QUERYENDSESSION, 0, 0, SMTO_BLOCK, 5000, &answer),
            0);
  EXPECT_EQ(answer, TRUE);
  EXPECT_TRUE(NoMessageBox(run.Pid(), 500));
  SendMessageTimeoutW(run.Main(), WM_ENDSESSION, TRUE, 0, SMTO_BLOCK, 20000, &answer);
  EXPECT_EQ(Records("clean-exit", kMySqlExe).size(), 1u) << "MySQL was not stopped";
  EXPECT_NE(run.ReadConfig().find("[MainWindow]"), std::string::npos);
  EXPECT_TRUE(run.Program().WaitForExit(15000));
}

// --- start-up and shutdown settings ---

TEST_F(PanelTest, AutoStartLaunchesAllThreeBeforeTheWindowShows) {
  StartPanel(std::string(kQuiet) + "AutoStart=1\r\n");
  // The start-up display already shows them: no poll has run before the window appears.
  ASSERT_TRUE(run.WaitShown());
  for (const Row& row : {kApacheRow, kMySqlRow, kFtpRow})
    EXPECT_EQ(Status(row), kRunning) << row.name;
  // Each stand-in logs its start once it runs, which the launch does not wait for.
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe})
    EXPECT_TRUE(WaitUntil([&] { return Records("start", exe).size() == 1u; }, 10000)) << exe;
}

struct AutoStopCase {
  const char* name;
  bool autoStop;
};

class AutoStopTest : public PanelTest, public testing::WithParamInterface<AutoStopCase> {};

TEST_P(AutoStopTest, ServersAtExit) {
  const bool autoStop = GetParam().autoStop;
  StartShown(std::string(kQuiet) + "AutoStart=1\r\nCloseQuery=0\r\nAutoStop=" +
             (autoStop ? "1" : "0") + "\r\n");
  std::vector<uint32_t> pids;
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe}) {
    ASSERT_TRUE(WaitUntil([&] { return Records("start", exe).size() == 1u; }, 10000)) << exe;
    pids.push_back(Records("start", exe).front().pid);
  }
  run.Command(panel::kCmdExit);
  ASSERT_TRUE(run.Program().WaitForExit(30000));
  for (uint32_t pid : pids) EXPECT_EQ(ProcessAlive(pid), !autoStop) << pid;
  EXPECT_EQ(Records("clean-exit", kApacheExe).size(), autoStop ? 1u : 0u);
  EXPECT_EQ(Records("clean-exit", kMySqlExe).size(), autoStop ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Panel, AutoStopTest,
                         testing::Values(AutoStopCase{"StopsThem", true},
                                         AutoStopCase{"LeavesThemRunning", false}),
                         [](const testing::TestParamInfo<AutoStopCase>& info) {
                           return std::string(info.param.name);
                         });

struct PositionCase {
  const char* name;
  int left, top;  // saved
  bool centred;
};

class PositionTest : public PanelTest, public testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, SavedPositionPlacesTheWindow) {
  const PositionCase& c = GetParam();
  StartShown(std::string(kQuiet) + "[MainWindow]\r\nLeft=" + std::to_string(c.left) +
             "\r\nTop=" + std::to_string(c.top) + "\r\n");
  RECT r = {};
  GetWindowRect(run.Main(), &r);
  if (c.centred) {
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_LE(std::abs((r.left + r.right) - screenW), 1) << r.left << "," << r.right;
    EXPECT_LE(std::abs((r.top + r.bottom) - screenH), 1) << r.top << "," << r.bottom;
  } else {
    EXPECT_EQ(r.left, c.left);
    EXPECT_EQ(r.top, c.top);
  }
  RECT client = {};
  GetClientRect(run.Main(), &client);
  EXPECT_EQ(client.right, 304);
  EXPECT_EQ(client.bottom, 165);
}

INSTANTIATE_TEST_SUITE_P(Panel, PositionTest,
                         testing::Values(PositionCase{"NoneSavedIsCentred", 0, 0, true},
                                         PositionCase{"SavedIsUsed", 123, 77, false},
                                         PositionCase{"OnlyLeftZeroIsUsed", 0, 40, false},
                                         PositionCase{"OffScreenIsUsed", -50, 700, false}),
                         [](const testing::TestParamInfo<PositionCase>& info) {
                           return std::string(info.param.name);
                         });

// Visible windows that would have a taskbar button.
std::vector<HWND> TaskbarWindows(uint32_t pid) {
  std::vector<HWND> out;
  for (HWND w : WindowsOf(pid)) {
    const LONG_PTR ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
    const bool owned = GetWindow(w, GW_OWNER) != nullptr;
    if ((ex & WS_EX_APPWINDOW) || (!owned && !(ex & WS_EX_TOOLWINDOW))) out.push_back(w);
  }
  return out;
}

struct HiddenCase {
  const char* name;
  bool hidden;
};

class HiddenStartTest : public PanelTest, public testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenStartTest, WindowAndTaskbarEntry) {
  const bool hidden = GetParam().hidden;
  StartPanel(std::string(kQuiet) + "[MainWindow]\r\nHidden=" + (hidden ? "1" : "0") +
             "\r\n[Toolbar]\r\nHidden=1\r\n");
  ASSERT_NE(run.Tray(), nullptr);
  if (!hidden) {
    ASSERT_TRUE(run.WaitShown());
    EXPECT_TRUE(WaitUntil([&] { return !TaskbarWindows(run.Pid()).empty(); }, 5000))
        << "no taskbar entry";
    return;
  }
  // Once the main window answers, start-up is over and the message loop runs.
  ASSERT_TRUE(run.WaitAnswering());
  EXPECT_TRUE(WindowsOf(run.Pid()).empty()) << "a window shows";
  EXPECT_TRUE(TaskbarWindows(run.Pid()).empty());
  run.Command(panel::kCmdMainWindow);
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(run.Main()) != FALSE; }, 5000))
      << "the tray item did not show the window";
}

INSTANTIATE_TEST_SUITE_P(Panel, HiddenStartTest,
                         testing::Values(HiddenCase{"Hidden", true}, HiddenCase{"Shown", false}),
                         [](const testing::TestParamInfo<HiddenCase>& info) {
                           return std::string(info.param.name);
                         });

// --- the right processes ---

// The panel started through a drive letter for the bundle's folder (as from a subst or a mapped
// network drive), through Wine's Unix root, or from the folder itself: it finds a MySQL started by hand, starts Apache
// once, keeps both shown as running, and stops both. Wine reports a process's image by the
// path it was started from (Windows by the real place, which the native tests cover), and
// keeps a mapped letter in the final path too: there MySQL is started by hand through the same
// letter. Through the Unix root the final path is the C: folder: there MySQL is started from
// the folder, and only the final path finds it.
enum class Via { Folder, MappedDrive, UnixRoot };
struct DriveCase {
  const char* name;
  Via via;
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class PanelDriveTest : public PanelTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(PanelDriveTest, FindsShowsAndStopsItsServers) {
  std::string bundleDir = run.Bundle().Dir();
  bundleDir.pop_back();  // the folder, without its last backslash
  std::unique_ptr<MappedDrive> drive;
  std::string from = run.Bundle().Dir();
  if (GetParam().via == Via::MappedDrive) {
    drive = std::make_unique<MappedDrive>(bundleDir, "tarnpanel.exe");
    ASSERT_TRUE(drive->Ready()) << "no drive letter for " << bundleDir;
    from = drive->Root();
  } else if (GetParam().via == Via::UnixRoot) {
    from = ThroughUnixRoot(run.Bundle().Dir());
    if (from.empty()) GTEST_SKIP() << "not under Wine";
  }
  const std::string handFrom = GetParam().via == Via::UnixRoot ? run.Bundle().Dir() : from;
  TestProcess byHand(handFrom + kMySqlExe);
  ASSERT_TRUE(byHand.Started());
  const auto finalName = Win32Platform().FinalPathName(from + kMySqlExe);
  std::cout << "final path of " << from << kMySqlExe << ": " << finalName.value_or("(none)")
            << std::endl;
  run.WriteConfig(kQuiet);
  run.Start(from);
  ASSERT_NE(run.Main(), nullptr);
  ASSERT_TRUE(run.WaitShown());
  EXPECT_TRUE(WaitStatus(kMySqlRow, kRunning)) << "MySQL started by hand was not found";

  ASSERT_TRUE(Click(Button(kApacheRow), 20000));
  EXPECT_EQ(Status(kApacheRow), kRunning);
  // A few polls later both are still found.
  Sleep(2500);
  EXPECT_EQ(Status(kApacheRow), kRunning);
  EXPECT_EQ(Status(kMySqlRow), kRunning);
  const auto apacheStarts = RecordsOf(run.Bundle().ReadLog(), "start");
  size_t apaches = 0;
  for (const StandinRecord& r : apacheStarts)
    if (_stricmp(ExtractExeName(r.exe).c_str(), "httpd.exe") == 0) {
      ++apaches;
      // What the system reports as the image of a server launched through the letter.
      std::cout << "Apache launched from " << from << " runs as " << r.exe << std::endl;
    }
  EXPECT_EQ(apaches, 1u);

  ASSERT_TRUE(Click(Button(kApacheRow), 20000));
  ASSERT_TRUE(Click(Button(kMySqlRow), 20000));
  EXPECT_EQ(Status(kApacheRow), kStopped);
  EXPECT_EQ(Status(kMySqlRow), kStopped);
  EXPECT_TRUE(byHand.WaitExit(5000)) << "MySQL was not stopped";
  size_t cleanExits = 0;
  for (const StandinRecord& r : RecordsOf(run.Bundle().ReadLog(), "clean-exit"))
    if (_stricmp(ExtractExeName(r.exe).c_str(), "mysqld.exe") == 0 ||
        _stricmp(ExtractExeName(r.exe).c_str(), "httpd.exe") == 0)
      ++cleanExits;
  EXPECT_EQ(cleanExits, 2u);
  run.Program().Stop(1000);
}

INSTANTIATE_TEST_SUITE_P(Panel, PanelDriveTest,
                         testing::Values(DriveCase{"FromTheFolder", Via::Folder},
                                         DriveCase{"FromAMappedDrive", Via::MappedDrive},
                                         DriveCase{"FromItsUnixRootPath", Via::UnixRoot}),
                         [](const testing::TestParamInfo<DriveCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(PanelTest, AutoStartLeavesAHandStartedMySqlAlone) {
  TestProcess byHand(run.Bundle().Path(kMySqlExe));
  ASSERT_TRUE(byHand.Started());
  ASSERT_TRUE(WaitUntil([&] { return Records("start", kMySqlExe).size() == 1; }, 20000));
  StartShown(std::string(kQuiet) + "AutoStart=1\r\n");
  // MySQL's launch would have come before the FTP server's.
  EXPECT_TRUE(WaitUntil([&] { return Records("start", kApacheExe).size() == 1u; }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return Records("start", kFtpServExe).size() == 1u; }, 10000));
  EXPECT_EQ(Records("start", kMySqlExe).size(), 1u) << "a second MySQL was started";
  EXPECT_EQ(Status(kMySqlRow), kRunning);
}

// MySQL ignores its event, so the exit's stop waits its full time while it dispatches messages;
// a click on Apache's button and the tray's "start all" then start nothing.
TEST_F(PanelTest, CommandsDuringTheExitsStopLaunchNothing) {
  run.Bundle().SetStandinOptions(kMySqlExe, {"ignore-event=1"});
  StartShown(std::string(kQuiet) + "CloseQuery=0\r\nAutoStop=1\r\n");
  ASSERT_TRUE(Click(Button(kMySqlRow), 20000));
  ASSERT_EQ(Status(kMySqlRow), kRunning);
  HWND apache = Button(kApacheRow);
  ASSERT_NE(apache, nullptr);

  HWND mySql = Button(kMySqlRow);
  run.Command(panel::kCmdExit);
  // The stop waits for MySQL now: its button is off until the stop ends.
  ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(mySql); }, 10000));
  ASSERT_TRUE(run.Program().Running());
  ClickAsync(apache);
  run.Command(panel::kCmdStartAll);
  run.Command(panel::kCmdApacheStart);
  ASSERT_TRUE(run.Program().WaitForExit(30000));
  EXPECT_TRUE(Records("start", kApacheExe).empty()) << "Apache was launched during the exit";
  EXPECT_TRUE(Records("start", kFtpServExe).empty()) << "the FTP server was launched";
  EXPECT_EQ(Records("start", kMySqlExe).size(), 1u);
}

// With AutoStop on, the restore hook that the exit's stop of Apache runs is not cut: a hook of
// two seconds logs its own end.
TEST_F(PanelTest, RestoreHookAtExitRunsToItsEnd) {
  StartShown(std::string(kQuiet) + "CloseQuery=0\r\nAutoStop=1\r\n" +
             "[Tools]\r\nRestoreCommand=php\\php.exe --standin-exit= --standin-wait=2000\r\n");
  ASSERT_TRUE(Click(Button(kApacheRow), 20000));
  ASSERT_EQ(Status(kApacheRow), kRunning);
  ASSERT_TRUE(Records("timed-exit", kPhpExe).empty());

  run.Command(panel::kCmdExit);
  ASSERT_TRUE(run.Program().WaitForExit(30000));
  EXPECT_EQ(Records("timed-exit", kPhpExe).size(), 1u) << "the restore hook was cut";
  EXPECT_EQ(Records("clean-exit", kApacheExe).size(), 1u);
}

}  // namespace
}  // namespace tarn::test
