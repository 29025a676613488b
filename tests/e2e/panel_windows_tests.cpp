// The panel's secondary windows driven from outside: the floating toolbar, the settings dialog,
// the virtual host wizard and the About box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/wide_win32.h"
#include "support/driver.h"
#include "panel/commands.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

constexpr const char* kToolbarClass = PanelRun::kToolbarClass;
constexpr const char* kConfigClass = PanelRun::kConfigClass;
constexpr const char* kNewHostClass = PanelRun::kNewHostClass;
constexpr const char* kAboutClass = PanelRun::kAboutClass;

// The toolbar buttons' window texts.
constexpr const char* kStartAll = "Запустить все";
constexpr const char* kStopAll = "Остановить все";
constexpr const char* kRestartAll = "Перезапустить все";

bool DirectoryAt(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  // A missing path yields INVALID_FILE_ATTRIBUTES, which has all bits set, so without the first
  // test the directory bit would read as present. A plain file gives false as well.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names inside a folder, "." and ".." left out.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
  // A folder that is missing gives the same empty list as one with nothing in it, so an empty
  // result alone does not prove that the folder exists.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  // The search returns names in an order set by the file system. Sorting lets callers compare the
  // list with a fixed vector.
  std::sort(names.begin(), names.end());
  return names;
}

// Screenshots for looking at, when TARN_SCREENSHOT_DIR names a folder.
void Screenshot(const std::string& name) {
  // Without the variable the whole function does nothing, the one-second pause included, so normal
  // runs lose no time here.
  if (const char* dir = std::getenv("TARN_SCREENSHOT_DIR")) {
    Sleep(1000);  // lets the windows finish painting; nothing is asserted on the picture
    SaveScreenshot(std::string(dir) + "\\" + name + ".bmp");
  }
}

// A message box shows an icon in a visible SS_ICON static.
BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
  // Called once for each child window; `found` carries the address of the caller's bool through
  // the LPARAM.
  const LONG_PTR style = GetWindowLongPtrW(child, GWL_STYLE);
  // The low bits of a static's style hold a type number, not separate flags, so they are masked
  // and compared as a whole. SS_CENTER is 1, SS_RIGHT is 2 and SS_ICON is 3: a plain `style &
  // SS_ICON` would also match centred or right-aligned text.
  if (ClassOf(child) == "Static" && (style & SS_TYPEMASK) == SS_ICON && IsVisible(child) &&
      SendMessageW(child, STM_GETICON, 0, 0) != 0) {
    *reinterpret_cast<bool*>(found) = true;
    // One icon is enough; FALSE ends the enumeration.
    return FALSE;
  }
  return TRUE;
}

bool HasIcon(HWND box) {
  bool found = false;
  // EnumChildWindows returns only after the last callback, so handing out the address of a local
  // is fine here. Its own result is not needed, as the answer is in `found`.
  EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&found));
  return found;
}

// One record stands for one start of the program. The tests read them in start order: [0] is the
// first start of the run, [1] the second.
std::vector<StandinRecord> StartsOf(const TempBundle& bundle, const char* relativeExe) {
  return bundle.Records("start", relativeExe);
}

// A stand-in shows as running before it has written its start record: the poll sees the
// process, the record comes a moment later. The starts once there are `count` of them (fewer
// when they do not come).
std::vector<StandinRecord> StartsOnceThere(const TempBundle& bundle, const char* relativeExe,
                                           size_t count) {
  // The result of the wait is dropped on purpose: on a timeout the caller gets the short list and
  // its own size check fails with the real count. A count of 0 is met on the first try, so that
  // call does not wait for a start that should not happen.
  WaitUntil([&] { return StartsOf(bundle, relativeExe).size() >= count; }, 10000);
  return StartsOf(bundle, relativeExe);
}

// GoogleTest builds a new fixture object for each test, so `run_` and its bundle belong to one
// test alone. A test that needs settings in place writes them through `run_` before StartPanel;
// the others start without a config of their own and so check the defaults.
class PanelWindowsTest : public ::testing::Test {
 protected:
  // -1 when the key is missing.
  int ConfigValue(const char* section, const char* key) {
    // The API returns an unsigned number, so the default of -1 comes back as 0xFFFFFFFF and the
    // cast turns it into -1 again. A value that is there but is not a number reads as 0, not -1. A
    // file name without a path would be looked up in the Windows directory, hence the path from
    // the bundle.
    return static_cast<int>(GetPrivateProfileIntW(
        Wide(section).c_str(), Wide(key).c_str(), -1,
        Wide(run_.Bundle().Path("config.ini")).c_str()));
  }

  // A failed ASSERT leaves only the function it stands in, and that function must return void. The
  // calling test therefore goes on after a failed start until a check of its own stops it.
  void StartPanel() {
    run_.Start();
    ASSERT_NE(run_.Main(), nullptr) << "the main window did not appear";
  }

  HWND Window(const char* className) { return run_.Window(className); }
  HWND Open(unsigned command, const char* className) { return run_.Open(command, className); }

  // "Выход" with the confirmation answered Yes; the panel then writes its positions and ends.
  void ExitPanel() {
    run_.Command(panel::kCmdExit);
    MessageBoxInfo box;
    // Two outcomes end the wait: the confirmation appears, or the panel is already gone because
    // CloseQuery=0 lets it exit without asking. Each try looks for the box for a short time only,
    // so the second outcome is noticed soon and does not cost the full ten seconds.
    WaitUntil(
        [&] {
          box = WaitForMessageBox(run_.Pid(), 100);
          return box.hwnd || !run_.Program().Running();
        },
        10000);
    if (box.hwnd) {
      // EXPECT rather than ASSERT: a wrong text is reported, but the box is still answered and the
      // panel can end.
      EXPECT_EQ(box.text, "Завершить работу панели управления?");
      EXPECT_TRUE(Answer(box, IDYES));
    }
    // Callers read config.ini or look at the servers right after this, so it must not return
    // before the process has ended. The limit is long because the exit may include stopping
    // servers.
    ASSERT_TRUE(run_.Program().WaitForExit(30000)) << "the panel did not end";
  }

  // Waits until the first status poll has shown the toolbar's buttons for no server running.
  bool WaitForStoppedButtons(HWND toolbar) {
    // Besides checking the buttons, this serves as the sign that start-up is over: tests call it
    // before they send a server command.
    return WaitUntil(
        [&] {
          // Buttons not made yet count as nothing seen: the first poll has not come.
          HWND stopAll = FindChild(toolbar, "Button", kStopAll);
          HWND restartAll = FindChild(toolbar, "Button", kRestartAll);
          return stopAll && restartAll && !IsEnabled(stopAll) && !IsEnabled(restartAll);
        },
        10000);
  }

  PanelRun run_{"windows"};
};

// ---- Floating toolbar ----

TEST_F(PanelWindowsTest, ToolbarStartsAtOriginAboveAllAndIsSavedWhereItWasMoved) {
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return IsVisible(toolbar); }, 10000));

  RECT rect;
  GetWindowRect(toolbar, &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 218);
  EXPECT_EQ(rect.bottom - rect.top, 41);
  const LONG_PTR exStyle = GetWindowLongPtrW(toolbar, GWL_EXSTYLE);
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  EXPECT_TRUE(exStyle & WS_EX_TOOLWINDOW) << "the toolbar must have no taskbar button";
  EXPECT_TRUE(exStyle & WS_EX_LAYERED);
  // GetWindowRgn copies into a region that must already exist, so an empty one is made first. The
  // result tells the kind of region: a plain rectangle would give SIMPLEREGION, a window without a
  // region ERROR, and cut corners give COMPLEXREGION.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(toolbar, region), COMPLEXREGION) << "no rounded corners";
  // Points are relative to the window's top left corner. With a size of 218 by 41 the last column
  // is 217 and the last row 40, so 216 and 39 lie one pixel in from the far edges.
  for (POINT corner : {POINT{0, 0}, POINT{216, 0}, POINT{0, 39}, POINT{216, 39}})
    EXPECT_FALSE(PtInRegion(region, corner.x, corner.y)) << corner.x << "," << corner.y;
  // The counterpart of the corner check: the middle of the edges and the centre must belong to the
  // region, so a region that is empty or cut too far fails here. (10, 0) also limits how far the
  // top left corner may be cut.
  for (POINT inside : {POINT{10, 0}, POINT{0, 20}, POINT{109, 20}, POINT{216, 20}, POINT{109, 39}})
    EXPECT_TRUE(PtInRegion(region, inside.x, inside.y)) << inside.x << "," << inside.y;
  // The region was filled with a copy, so it belongs to the test and deleting it leaves the
  // toolbar's shape alone.
  DeleteObject(region);
  Screenshot("toolbar");

  // SWP_NOSIZE makes the two zeros for width and height meaningless: the window moves and keeps
  // its size. The numbers differ from each other and from the default 0, 0, so a swapped or
  // unsaved coordinate shows up below.
  SetWindowPos(toolbar, nullptr, 321, 234, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ExitPanel();
  EXPECT_EQ(ConfigValue("Toolbar", "Left"), 321);
  EXPECT_EQ(ConfigValue("Toolbar", "Top"), 234);
  EXPECT_EQ(ConfigValue("Toolbar", "OnTop"), 1) << "the checked \"Выше всех\" is saved";
}

TEST_F(PanelWindowsTest, HiddenToolbarIsShownByTheTrayItemAtItsSavedPlace) {
  run_.WriteConfig("[Toolbar]\r\nHidden=1\r\nLeft=140\r\nTop=300\r\n");
  StartPanel();
  // The main window must be up first. Checked right after the start, the toolbar could pass as
  // hidden merely because it had not been shown yet.
  ASSERT_TRUE(run_.WaitShown());
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_FALSE(IsVisible(toolbar));

  run_.Command(panel::kCmdSmallPanel);
  ASSERT_TRUE(WaitUntil([&] { return IsVisible(toolbar); }, 10000));
  RECT rect;
  GetWindowRect(toolbar, &rect);
  EXPECT_EQ(rect.left, 140);
  EXPECT_EQ(rect.top, 300);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(toolbar, region), COMPLEXREGION) << "no rounded corners";
  DeleteObject(region);

  // Its own close button only hides it and writes nothing.
  const std::string config = run_.ReadConfig();
  ASSERT_TRUE(Click(FindChild(toolbar, "Button", "Закрыть панель")));
  EXPECT_TRUE(WaitUntil([&] { return !IsVisible(toolbar); }, 10000));
  // Hidden, not destroyed: the same handle stays valid.
  EXPECT_TRUE(IsWindow(toolbar));
  EXPECT_EQ(run_.ReadConfig(), config);
}

TEST_F(PanelWindowsTest, ToolbarServerButtonsFollowThePoll) {
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  // The buttons are made just after the toolbar's window: looked for until they are there.
  HWND startAll = nullptr, stopAll = nullptr, restartAll = nullptr;
  // The lambda stores the handles through its references, so after a successful wait all three
  // variables hold the buttons found by the last try, and the checks below go on using them.
  ASSERT_TRUE(WaitUntil(
      [&] {
        startAll = FindChild(toolbar, "Button", kStartAll);
        stopAll = FindChild(toolbar, "Button", kStopAll);
        restartAll = FindChild(toolbar, "Button", kRestartAll);
        return startAll && stopAll && restartAll;
      },
      10000));

  ASSERT_TRUE(WaitForStoppedButtons(toolbar)) << "none running: stop and restart stay enabled";
  EXPECT_TRUE(IsEnabled(startAll));

  run_.Command(panel::kCmdStartAll);
  // The three change one after the other, so they are read together.
  EXPECT_TRUE(WaitUntil(
      [&] { return !IsEnabled(startAll) && IsEnabled(stopAll) && IsEnabled(restartAll); }, 30000))
      << "all running: start all disabled, the other two enabled";
}

TEST_F(PanelWindowsTest, ToolbarStopAllButtonStopsTheServers) {
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  HWND startAll = FindChild(toolbar, "Button", kStartAll);
  HWND stopAll = FindChild(toolbar, "Button", kStopAll);
  // The first poll comes once start-up has finished; tray commands before that are ignored.
  ASSERT_TRUE(WaitForStoppedButtons(toolbar));
  run_.Command(panel::kCmdStartAll);
  ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(startAll) && IsEnabled(stopAll); }, 30000));
  // The poll shows a server as soon as it runs, while the start still goes on a little: a
  // click before its end would be ignored.
  ASSERT_TRUE(run_.WaitIdle());
  // The process id has to be taken while the server runs; it is what the test watches after the
  // click. Exactly one record also means that the start command launched the server once.
  const auto started = StartsOnceThere(run_.Bundle(), kMySqlExe, 1);
  ASSERT_EQ(started.size(), 1u);

  ASSERT_TRUE(Click(stopAll, 30000));
  // What counts is the end of the process itself, not the state of the buttons, which only shows
  // what the poll last saw.
  EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(started[0].pid); }, 20000));
}

// Real input, as the user's hand gives it: the system routes it to whatever window is under the
// pointer or has the keyboard.
void PressMouse(DWORD flag) {
  // The zeroed structure carries no movement, so the button event happens wherever the pointer is
  // at that moment. Callers must place the pointer with SetCursorPos first.
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flag;
  SendInput(1, &input, sizeof input);
}

// The press and release flags of one button are kept together, so a drag cannot press one button
// and release another.
struct MouseButtonFlags {
  DWORD down;
  DWORD up;
};
constexpr MouseButtonFlags kLeft{MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP};
constexpr MouseButtonFlags kRight{MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP};
constexpr MouseButtonFlags kMiddle{MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP};

// Presses at a client point of the window, moves the pointer by (dx, dy) in small steps and
// releases.
void DragBy(HWND window, POINT client, int dx, int dy, MouseButtonFlags button) {
  // Converted once, before the press: the window is expected to move under the pointer, so the
  // same client point would later mean another place on the screen. `client` is a copy, and the
  // caller's point stays as it was.
  ClientToScreen(window, &client);
  SetCursorPos(client.x, client.y);
  Sleep(100);  // paces the input for the receiving loop; nothing is asserted on time
  PressMouse(button.down);
  Sleep(100);
  // Each position is worked out from the starting point, not from the step before, so rounding
  // does not add up and the last step lands exactly on the target. For (120, 60) the pointer goes
  // to +12, +6 first and ends at +120, +60. With (0, 0) it stays in place and the whole call is a
  // plain click.
  for (int step = 1; step <= 10; ++step) {
    SetCursorPos(client.x + dx * step / 10, client.y + dy * step / 10);
    Sleep(30);
  }
  PressMouse(button.up);
}

struct DragCase {
  // Becomes part of the test's name, so it must be unique among the cases and made of letters and
  // digits.
  const char* label;
  POINT at;  // client point of the toolbar
  MouseButtonFlags button;
};

class ToolbarDragTest : public PanelWindowsTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(ToolbarDragTest, MovesWithThePointer) {
  const DragCase& c = GetParam();
  // A known starting place: 200 + 120 = 320 and 300 + 60 = 360 are the coordinates expected after
  // the drag.
  run_.WriteConfig("[Toolbar]\r\nLeft=200\r\nTop=300\r\n");
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  // With no server running the stop button is disabled: a press on it belongs to the toolbar.
  ASSERT_TRUE(WaitForStoppedButtons(toolbar));
  // The main window's first showing takes the activation; the drag starts after it.
  ASSERT_TRUE(run_.WaitShown());

  DragBy(toolbar, c.at, 120, 60, c.button);
  EXPECT_TRUE(WaitUntil(
      [&] {
        RECT r;
        GetWindowRect(toolbar, &r);
        return r.left == 320 && r.top == 360;
      },
      5000));
  // The wait above only tells yes or no. Reading the place again makes a failure print the
  // coordinates that the toolbar really reached.
  RECT r;
  GetWindowRect(toolbar, &r);
  EXPECT_EQ(r.left, 320);
  EXPECT_EQ(r.top, 360);
  // This matters for the right button: the same press without movement opens the menu, as the next
  // test shows.
  EXPECT_EQ(OpenMenuOf(run_.Pid(), 0), nullptr) << "a drag opens no menu";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolbarDragTest,
    ::testing::Values(DragCase{"BackgroundLeft", {104, 4}, kLeft},
                      DragCase{"BackgroundRight", {104, 4}, kRight},
                      DragCase{"BackgroundMiddle", {104, 37}, kMiddle},
                      DragCase{"DisabledButtonLeft", {52, 20}, kLeft},
                      DragCase{"DisabledButtonRight", {84, 20}, kRight}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.label); });

TEST_F(PanelWindowsTest, RightClickOnTheBackgroundOpensTheOnTopSwitchButNotOnAButton) {
  // OnTop=0 starts the toolbar as a normal window, so that the switch has something to change.
  // CloseQuery=0 sends ExitPanel down its path without a confirmation box.
  run_.WriteConfig("[Toolbar]\r\nLeft=200\r\nTop=300\r\nOnTop=0\r\n[Misc]\r\nCloseQuery=0\r\n");
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return IsVisible(toolbar); }, 10000));
  ASSERT_TRUE(run_.WaitShown());
  EXPECT_FALSE(GetWindowLongPtrW(toolbar, GWL_EXSTYLE) & WS_EX_TOPMOST)
      << "an unchecked \"Выше всех\" keeps the toolbar a normal window";

  // On an enabled button (the folder button is never disabled) the click is the button's own.
  DragBy(toolbar, POINT{124, 20}, 0, 0, kRight);
  // That no menu comes can only be shown by giving one time to appear, so a passing run spends
  // this wait in full.
  EXPECT_EQ(OpenMenuOf(run_.Pid(), 1500), nullptr) << "a menu opened over a button";

  // The same point as in the BackgroundRight drag case; the missing movement alone makes it a
  // click that opens the menu.
  DragBy(toolbar, POINT{104, 4}, 0, 0, kRight);
  HWND menu = OpenMenuOf(run_.Pid(), 5000);
  ASSERT_NE(menu, nullptr) << "no menu on the background";
  Screenshot("toolbar_menu");
  // Down highlights the first item of a freshly opened menu and Return chooses it. The test thus
  // relies on "Выше всех" being the first item.
  PressKey(VK_DOWN);
  PressKey(VK_RETURN);
  ASSERT_TRUE(WaitForWindowGone(menu, 5000));
  // The style changes only after the choice has been handled, which may be a little later than the
  // menu's disappearance, so it is polled.
  EXPECT_TRUE(WaitUntil(
      [&] { return (GetWindowLongPtrW(toolbar, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }, 5000))
      << "checking \"Выше всех\" puts the toolbar above all";
  EXPECT_TRUE(IsVisible(toolbar));
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(toolbar, region), COMPLEXREGION);
  DeleteObject(region);

  ExitPanel();
  EXPECT_EQ(ConfigValue("Toolbar", "OnTop"), 1);
}

// ---- Settings dialog ----

struct BoxCase {
  const char* caption;
  bool checkedWithoutConfig;
  const char* section;
  const char* key;
};

// Captions are used to find the boxes, so they must match the dialog's texts exactly. The order
// matters too: tests below pick rows by index (2 CloseQuery, 3 AutoStart, 4 AutoStop, 6
// InitHosts), and a row put in between would make them test another option.
const BoxCase kBoxes[] = {
    {"Не открывать главное окно при запуске", false, "MainWindow", "Hidden"},
    {"Не открывать \"плавающую\" панель при запуске", false, "Toolbar", "Hidden"},
    {"Запрос перед выходом из программы", true, "Misc", "CloseQuery"},
    {"Стартовать все сервера при запуске панели управления", false, "Misc", "AutoStart"},
    {"Останавливать все сервера при выходе из панели управления", false, "Misc", "AutoStop"},
    {"Отображать состояние серверов при запуске", true, "Misc", "ShowBalloon"},
    {"Автоматически конфигурировать виртуальные хосты при старте Apache", true, "Tools",
     "InitHosts"},
};

// Every box shows its key as the window that uses it reads it, so an untouched "ОК" leaves the
// next start as this one was: main window and toolbar shown.
TEST_F(PanelWindowsTest, SettingsWithoutConfigShowWhatTheWindowsReadAndOkWritesAllSeven) {
  StartPanel();
  HWND dialog = Open(panel::kCmdConfig, kConfigClass);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetText(dialog), "Настройки");
  for (const BoxCase& c : kBoxes) {
    HWND box = FindChild(dialog, "Button", c.caption);
    ASSERT_NE(box, nullptr) << c.caption;
    EXPECT_EQ(GetCheck(box), c.checkedWithoutConfig ? BST_CHECKED : BST_UNCHECKED) << c.caption;
  }
  Screenshot("settings");

  ASSERT_TRUE(Click(FindChild(dialog, "Button", "ОК")));
  EXPECT_TRUE(WaitUntil([&] { return !IsVisible(dialog); }, 10000));
  // A key that was not written reads as -1 and fails against 1 and 0 alike. So an unchecked box
  // must be written as 0, not left out.
  for (const BoxCase& c : kBoxes)
    EXPECT_EQ(ConfigValue(c.section, c.key), c.checkedWithoutConfig ? 1 : 0)
        << c.section << "/" << c.key;
}

TEST_F(PanelWindowsTest, SettingsCancelWritesNothingAndTheNextShowingLoadsTheFileAgain) {
  // The comment line and the word in place of a number are there to be kept: the file is compared
  // as a whole below, so any rewriting of it would show, even one that keeps the values.
  const std::string config = "; kept as it is\r\n[Misc]\r\nAutoStart=yes\r\nCloseQuery=0\r\n";
  run_.WriteConfig(config);
  StartPanel();
  HWND dialog = Open(panel::kCmdConfig, kConfigClass);
  ASSERT_NE(dialog, nullptr);
  HWND closeQuery = FindChild(dialog, "Button", kBoxes[2].caption);
  HWND autoStart = FindChild(dialog, "Button", kBoxes[3].caption);
  EXPECT_EQ(GetCheck(closeQuery), BST_UNCHECKED);
  EXPECT_EQ(GetCheck(autoStart), BST_UNCHECKED) << "a word is no number: the default shows";
  // Both boxes are turned away from what the file says. Otherwise the second showing could not
  // tell a fresh load from leftovers of the cancelled one.
  ASSERT_TRUE(Click(closeQuery));
  ASSERT_TRUE(Click(autoStart));
  ASSERT_EQ(GetCheck(closeQuery), BST_CHECKED);

  ASSERT_TRUE(Click(FindChild(dialog, "Button", "Отмена")));
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(dialog); }, 10000));
  EXPECT_EQ(run_.ReadConfig(), config);

  // The dialog was only hidden, so the handles of the two boxes found earlier still refer to the
  // same controls in this second showing.
  ASSERT_NE(Open(panel::kCmdConfig, kConfigClass), nullptr);
  EXPECT_EQ(GetCheck(closeQuery), BST_UNCHECKED);
  EXPECT_EQ(GetCheck(autoStart), BST_UNCHECKED);
  PostClose(dialog);
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(dialog); }, 10000));
  EXPECT_EQ(run_.ReadConfig(), config) << "the close box writes nothing either";
}

TEST_F(PanelWindowsTest, SettingsWriteFailureIsReportedAndTheDialogStaysOpen) {
  run_.WriteConfig("[Misc]\r\nCloseQuery=0\r\n");
  const std::string path = run_.Bundle().Path("config.ini");
  StartPanel();
  HWND dialog = Open(panel::kCmdConfig, kConfigClass);
  ASSERT_NE(dialog, nullptr);
  // Set only once the dialog is open, so that the write caused by "ОК" is what meets the read-only
  // file.
  ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));

  // The click ends up in a modal message box. A click that waits for its handler to return would
  // hang until somebody answers the box, and this test is the one to answer it.
  ClickAsync(FindChild(dialog, "Button", "ОК"));
  MessageBoxInfo box = WaitForMessageBox(run_.Pid(), 10000);
  // The attribute is removed before the first check that can leave the test, as a read-only file
  // would get in the way of deleting the bundle.
  SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_NE(box.hwnd, nullptr) << "the failed write was not reported";
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.text, "Unable to write to " + path + ".");
  EXPECT_TRUE(Answer(box, IDOK));
  EXPECT_TRUE(IsVisible(dialog));
  EXPECT_EQ(run_.ReadConfig(), "[Misc]\r\nCloseQuery=0\r\n");
}

TEST_F(PanelWindowsTest, UncheckedVirtualHostsStopTheHooksAtTheNextApacheStart) {
  StartPanel();
  ASSERT_TRUE(WaitForStoppedButtons(Window(kToolbarClass)));
  // With the option on, a start and a stop of Apache each run a hook.
  HWND stopAll = FindChild(Window(kToolbarClass), "Button", kStopAll);
  run_.Command(panel::kCmdApacheStart);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(stopAll); }, 20000)) << "Apache did not start";
  ASSERT_TRUE(run_.WaitIdle());
  run_.Command(panel::kCmdApacheStop);
  // Two PHP starts in all: one hook at the start of Apache and one at its stop.
  ASSERT_TRUE(WaitUntil([&] { return StartsOf(run_.Bundle(), kPhpExe).size() == 2; }, 20000))
      << "the hooks did not run while the option was on";
  ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(StartsOf(run_.Bundle(), kApacheExe)[0].pid); },
                        20000));
  // The stop goes on a little after Apache has ended; a dialog opened meanwhile would hold it
  // (and so every later command) until it closes.
  ASSERT_TRUE(run_.WaitIdle()) << "the stop did not end";

  HWND dialog = Open(panel::kCmdConfig, kConfigClass);
  ASSERT_NE(dialog, nullptr);
  HWND initHosts = FindChild(dialog, "Button", kBoxes[6].caption);
  ASSERT_EQ(GetCheck(initHosts), BST_CHECKED);
  ASSERT_TRUE(Click(initHosts));
  ASSERT_TRUE(Click(FindChild(dialog, "Button", "ОК")));
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(dialog); }, 10000));

  // The button must first be seen disabled again. If it were still enabled from the first run, the
  // wait after the next start command would succeed at once without a second start.
  ASSERT_TRUE(WaitUntil([&] { return !IsEnabled(stopAll); }, 20000));
  ASSERT_TRUE(run_.WaitIdle());
  run_.Command(panel::kCmdApacheStart);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(stopAll); }, 20000)) << "Apache did not start";
  // The second start record must be there before the wait below reads element [1].
  ASSERT_EQ(StartsOnceThere(run_.Bundle(), kApacheExe, 2).size(), 2u);
  ASSERT_TRUE(run_.WaitIdle());
  run_.Command(panel::kCmdApacheStop);
  ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(StartsOf(run_.Bundle(), kApacheExe)[1].pid); },
                        20000));
  // Still the two from the first round: neither the second start nor the second stop has added
  // one.
  EXPECT_EQ(StartsOf(run_.Bundle(), kPhpExe).size(), 2u) << "a hook ran with the option off";
}

class AutoStopTest : public PanelWindowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutoStopTest, TheOptionDecidesAtThisVeryExit) {
  // True: the option is ticked in the dialog shortly before the exit. The panel was started
  // without it, so a value remembered from start-up would fail this case.
  const bool stopAtExit = GetParam();
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_TRUE(WaitForStoppedButtons(toolbar));
  run_.Command(panel::kCmdMySqlStart);
  ASSERT_TRUE(WaitUntil([&] { return IsEnabled(FindChild(toolbar, "Button", kStopAll)); }, 20000));
  ASSERT_TRUE(run_.WaitIdle());
  // The panel will be gone when the result is checked, so the server's process id is taken from
  // its own start record now.
  const auto started = StartsOnceThere(run_.Bundle(), kMySqlExe, 1);
  ASSERT_EQ(started.size(), 1u);

  HWND dialog = Open(panel::kCmdConfig, kConfigClass);
  ASSERT_NE(dialog, nullptr);
  HWND autoStop = FindChild(dialog, "Button", kBoxes[4].caption);
  if (stopAtExit) {
    ASSERT_TRUE(Click(autoStop));
  }
  // Checked for both parameters: without a config the box starts unchecked, so the false case
  // needs no click.
  ASSERT_EQ(GetCheck(autoStop), stopAtExit ? BST_CHECKED : BST_UNCHECKED);
  ASSERT_TRUE(Click(FindChild(dialog, "Button", "ОК")));
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(dialog); }, 10000));

  ExitPanel();
  if (stopAtExit) {
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(started[0].pid); }, 20000));
  } else {
    // ExitPanel has returned, so the panel's process has ended by now, and a server still alive
    // has really outlived it.
    EXPECT_TRUE(ProcessAlive(started[0].pid)) << "servers outlive the panel without the option";
  }
}

INSTANTIATE_TEST_SUITE_P(Both, AutoStopTest, ::testing::Bool());

// ---- Virtual host wizard ----

struct WizardCase {
  // The cases have three outcomes: the host is created, the name already exists (a plain message,
  // with nothing made), or the name is refused with the error box. `errorBox` and `created` are
  // never both true in the table.
  const char* label;
  bool vhostsFolder;        // the bundle has vhosts
  bool hostExists;          // vhosts\<name> is there before
  const char* name;
  const char* message;      // the box's text
  bool errorBox;            // the general error box rather than the plain message dialog
  bool created;             // the three folders are made
};

// GoogleTest accepts letters and digits in these names and requires them to be unique, so each row
// carries a short label instead of using the host name, which may hold dots, blanks or nothing at
// all.
std::string CaseName(const ::testing::TestParamInfo<WizardCase>& info) {
  return info.param.label;
}

class WizardTest : public PanelWindowsTest, public ::testing::WithParamInterface<WizardCase> {};

TEST_P(WizardTest, CreatesTheHostOrSaysWhyNot) {
  const WizardCase& c = GetParam();
  TempBundle& bundle = run_.Bundle();
  if (c.vhostsFolder) {
    ASSERT_TRUE(CreateDirectoryW(Wide(bundle.Path("vhosts")).c_str(), nullptr));
  }
  if (c.hostExists) {
    // CreateDirectoryW makes just the last folder of a path, so a row with `hostExists` needs
    // `vhostsFolder` as well.
    ASSERT_TRUE(CreateDirectoryW(Wide(bundle.Path(std::string("vhosts\\") + c.name)).c_str(), nullptr));
  }
  StartPanel();
  HWND wizard = Open(panel::kCmdNewHost, kNewHostClass);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(GetText(wizard), "Мастер создания виртуальных хостов");
  HWND edit = FindChild(wizard, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  // For WM_SETTEXT the system carries the string over to the other process, and SendMessageW
  // returns once the field has handled it. The name is therefore in place before the button is
  // clicked.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(c.name).c_str()));
  if (c.created) Screenshot("wizard");

  ClickAsync(FindChild(wizard, "Button", "Создать"));
  MessageBoxInfo box = WaitForMessageBox(run_.Pid(), 10000);
  ASSERT_NE(box.hwnd, nullptr);
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.text, c.message);
  EXPECT_EQ(HasIcon(box.hwnd), c.errorBox) << "an icon only on the error box";
  ASSERT_TRUE(Answer(box, IDOK));

  const std::string host = bundle.Path(std::string("vhosts\\") + c.name);
  if (c.created) {
    ASSERT_TRUE(WaitUntil([&] { return !IsVisible(wizard); }, 10000)) << "the wizard stays open";
    // The full lists are compared, so an extra file or folder fails as much as a missing one.
    EXPECT_EQ(Entries(host), std::vector<std::string>{"www"});
    EXPECT_EQ(Entries(host + "\\www"), std::vector<std::string>{"cgi-bin"});
    // Entries gives an empty list for a missing folder too; that cgi-bin exists is shown by the
    // line before.
    EXPECT_TRUE(Entries(host + "\\www\\cgi-bin").empty());
    ASSERT_NE(Open(panel::kCmdNewHost, kNewHostClass), nullptr);
    EXPECT_EQ(GetText(edit), "") << "the next showing starts empty";
  } else {
    EXPECT_TRUE(IsVisible(wizard));
    // The two unsuccessful outcomes differ here: a refused name such as "..\x" stays in the field
    // to be corrected, while the message about an existing host, as for "old.local", leaves the
    // field empty.
    EXPECT_EQ(GetText(edit), c.errorBox ? c.name : "") << "a failure keeps the name";
    if (c.errorBox) {
      // Windows drops trailing blanks and dots when it resolves a path, so for "site " and "site."
      // this looks at vhosts\site, the very folder a careless creation would leave behind.
      EXPECT_FALSE(DirectoryAt(host));
      if (c.vhostsFolder) {
        EXPECT_TRUE(Entries(bundle.Path("vhosts")).empty()) << "a folder was made";
      }
    }
  }
  // For the name "..\x" the path vhosts\..\x resolves to x directly in the bundle, which is the
  // place looked at here.
  EXPECT_FALSE(DirectoryAt(bundle.Path("x"))) << "nothing is made beside vhosts";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WizardTest,
    ::testing::Values(
        WizardCase{"NewHost", true, false, "mysite.local", "Виртуальный хост mysite.local создан!",
                   false, true},
        WizardCase{"LeadingBlankKept", true, false, " сайт", "Виртуальный хост  сайт создан!",
                   false, true},
        WizardCase{"Existing", true, true, "old.local",
                   "Виртуальный хост old.local уже существует!", false, false},
        WizardCase{"EmptyNameIsTheVhostsFolder", true, false, "",
                   "Виртуальный хост  уже существует!", false, false},
        WizardCase{"NoVhostsFolder", false, false, "mysite.local", "Invalid filename.", true,
                   false},
        WizardCase{"LeavesVhosts", true, false, "..\\x", "Invalid filename.", true, false},
        // Windows would drop the end and make "site", leaving a host without www behind.
        WizardCase{"TrailingBlank", true, false, "site ", "Invalid filename.", true, false},
        WizardCase{"TrailingDot", true, false, "site.", "Invalid filename.", true, false}),
    CaseName);

class WizardRestartTest : public PanelWindowsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WizardRestartTest, RestartsApacheOnlyWhenItRuns) {
  const bool apacheRunning = GetParam();
  ASSERT_TRUE(CreateDirectoryW(Wide(run_.Bundle().Path("vhosts")).c_str(), nullptr));
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_TRUE(WaitForStoppedButtons(toolbar));
  if (apacheRunning) {
    run_.Command(panel::kCmdApacheStart);
    ASSERT_TRUE(
        WaitUntil([&] { return IsEnabled(FindChild(toolbar, "Button", kStopAll)); }, 20000));
    ASSERT_TRUE(run_.WaitIdle());
  }
  // When Apache is not running, the count is 0 and the call returns at once with an empty list.
  const auto before = StartsOnceThere(run_.Bundle(), kApacheExe, apacheRunning ? 1 : 0);
  ASSERT_EQ(before.size(), apacheRunning ? 1u : 0u);

  HWND wizard = Open(panel::kCmdNewHost, kNewHostClass);
  ASSERT_NE(wizard, nullptr);
  HWND restart =
      FindChild(wizard, "Button", "Перезапустить Apache после завершения работы мастера");
  ASSERT_NE(restart, nullptr);
  // The box's initial state is left open here. It is clicked only when unchecked, since a click on
  // a checked box would turn the restart off.
  if (GetCheck(restart) != BST_CHECKED) {
    ASSERT_TRUE(Click(restart));
  }
  SendMessageW(FindChild(wizard, "Edit", nullptr), WM_SETTEXT, 0,
               reinterpret_cast<LPARAM>(L"restart.local"));
  ClickAsync(FindChild(wizard, "Button", "Создать"));
  MessageBoxInfo box = WaitForMessageBox(run_.Pid(), 10000);
  ASSERT_EQ(box.text, "Виртуальный хост restart.local создан!");
  ASSERT_TRUE(Answer(box, IDOK));
  // The restart runs before the wizard closes.
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(wizard); }, 30000));

  // Two records are the first start plus the restart. In the other case the count of 0 means no
  // waiting, but the wizard has closed by now and a restart would have run before that.
  const auto after = StartsOnceThere(run_.Bundle(), kApacheExe, apacheRunning ? 2 : 0);
  if (apacheRunning) {
    ASSERT_EQ(after.size(), 2u) << "Apache was not started again";
    // A new process id and the end of the old process together show a real restart: the old Apache
    // has not just been kept, nor is a second one running beside it.
    EXPECT_NE(after[1].pid, before[0].pid);
    EXPECT_TRUE(ProcessAlive(after[1].pid));
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(before[0].pid); }, 10000));
  } else {
    EXPECT_TRUE(after.empty()) << "a stopped Apache was started";
  }
}

INSTANTIATE_TEST_SUITE_P(Both, WizardRestartTest, ::testing::Bool());

// ---- About box ----

enum class CloseBy { Enter, Escape, OkButton };

class AboutTest : public PanelWindowsTest, public ::testing::WithParamInterface<CloseBy> {};

TEST_P(AboutTest, ClosesAndOpensAgainWhereItWas) {
  StartPanel();
  HWND about = Open(panel::kCmdAbout, kAboutClass);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetText(about), "О программе");
  EXPECT_NE(FindChild(about, nullptr, "Tarnwick 2.3"), nullptr);
  // This caption is in Latin letters, while the "ОК" of the settings dialog is in Cyrillic ones.
  // They look alike but do not match each other in a search.
  HWND ok = FindChild(about, "Button", "OK");
  ASSERT_NE(ok, nullptr);
  Screenshot("about");
  // Moved before it is closed, to a place given here, so that the second showing can be told from
  // one at a default position.
  SetWindowPos(about, nullptr, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

  switch (GetParam()) {
    case CloseBy::OkButton:
      ClickAsync(ok);
      break;
    case CloseBy::Enter:
    case CloseBy::Escape: {
      // As typed: through the panel's message loop to the window that has the focus.
      const WPARAM key = GetParam() == CloseBy::Enter ? VK_RETURN : VK_ESCAPE;
      // GetFocus sees only the calling thread's own queue; this call can ask for the focus of the
      // panel's thread in the other process. It fails unless cbSize is filled in first.
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      GetGUIThreadInfo(GetWindowThreadProcessId(about, nullptr), &info);
      // The panel's thread may have no focus, for instance when another program is in front; the
      // key then goes to the OK button.
      HWND focus = info.hwndFocus ? info.hwndFocus : ok;
      // Posted, not sent: a sent message goes straight to the window procedure and passes by the
      // message loop, where dialog keys such as Enter and Escape are usually translated. The 1 is
      // the repeat count.
      PostMessageW(focus, WM_KEYDOWN, key, 1);
      // The two top bits say that the key was down before and is now being released, as in a real
      // WM_KEYUP; the low 1 is the repeat count again.
      PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
      break;
    }
  }
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(about); }, 10000));

  // Closing only hid the box, so `about` is still the handle of the window that is shown again and
  // measured here.
  ASSERT_NE(Open(panel::kCmdAbout, kAboutClass), nullptr);
  RECT rect;
  GetWindowRect(about, &rect);
  EXPECT_EQ(rect.left, 50);
  EXPECT_EQ(rect.top, 60);
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutTest,
                         ::testing::Values(CloseBy::Enter, CloseBy::Escape, CloseBy::OkButton));

TEST_F(PanelWindowsTest, ThePollGoesOnWhileADialogIsOpen) {
  StartPanel();
  HWND toolbar = Window(kToolbarClass);
  ASSERT_TRUE(WaitForStoppedButtons(toolbar));
  HWND about = Open(panel::kCmdAbout, kAboutClass);
  ASSERT_NE(about, nullptr);

  // A server started outside the panel is found by the next poll, modal box or not.
  TestProcess apache(run_.Bundle().Path(kApacheExe));
  ASSERT_TRUE(apache.Started());
  EXPECT_TRUE(WaitUntil([&] { return IsEnabled(FindChild(toolbar, "Button", kStopAll)); }, 10000));
  // The box must still be open at this point; otherwise the button could have changed after it
  // closed, and the test would say nothing about polling behind a dialog.
  EXPECT_TRUE(IsVisible(about));
}

}  // namespace
}  // namespace tarn::test
