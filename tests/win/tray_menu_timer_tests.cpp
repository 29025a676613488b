// The tray icon, popup menu, timer, screen-edge magnet and work-area fit of the window layer.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "core/wide_win32.h"
#include "support/message_pump.h"
#include "ui/form_magnet.h"
#include "ui/gdi.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"
#include "ui/work_area.h"

namespace {

using tarn::test::PumpFor;
using tarn::test::PumpUntil;

// --- magnet ---

struct SnapCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the suite and made of
  // letters, digits and underscores.
  const char* name;
  RECT window;
  RECT expected;
};

class SnapTest : public testing::TestWithParam<SnapCase> {};

// Starts at 0,0, so the expected values follow from its far edges: a window 310 wide ends up at
// 1024 - 310 = 714, and one 192 high at 738 - 192 = 546.
const RECT kWork = {0, 0, 1024, 738};

// All four edges are compared, so a snap that stretched the window instead of shifting it would
// fail too.
TEST_P(SnapTest, EdgesWithinFifteenPixelsLandOnTheWorkArea) {
  const SnapCase& c = GetParam();
  RECT got = ui::SnapToWorkArea(c.window, kWork, ui::FormMagnet::kDefaultArea);
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.right, c.expected.right);
  EXPECT_EQ(got.bottom, c.expected.bottom);
}

// The cases at 15 and 16 pixels pin the inclusive limit. A window ending at 1015 is 9 short of
// 1024 and shifts right by 9; one ending at 742 is 4 past 738 and shifts up by 4. In the corner
// case both axes move independently: -5 becomes 0, and 732 becomes 738.
INSTANTIATE_TEST_SUITE_P(
    Magnet, SnapTest,
    testing::Values(
        SnapCase{"far_from_every_edge", {300, 200, 610, 392}, {300, 200, 610, 392}},
        SnapCase{"ten_from_the_left", {10, 200, 320, 392}, {0, 200, 310, 392}},
        SnapCase{"fifteen_from_the_left", {15, 200, 325, 392}, {0, 200, 310, 392}},
        SnapCase{"sixteen_from_the_left", {16, 200, 326, 392}, {16, 200, 326, 392}},
        SnapCase{"beyond_the_left", {-12, 200, 298, 392}, {0, 200, 310, 392}},
        SnapCase{"near_the_right", {705, 200, 1015, 392}, {714, 200, 1024, 392}},
        SnapCase{"near_the_top", {300, 7, 610, 199}, {300, 0, 610, 192}},
        SnapCase{"near_the_bottom", {300, 550, 610, 742}, {300, 546, 610, 738}},
        SnapCase{"near_a_corner", {-5, 540, 305, 732}, {0, 546, 310, 738}}),
    [](const testing::TestParamInfo<SnapCase>& info) { return std::string(info.param.name); });

// WM_MOVING passes a pointer to the drag rectangle, and the receiver may change it in place.
// Sending the message by hand therefore tests the magnet without a real drag.
TEST(Magnet, AttachedWindowSnapsWhileItIsMoved) {
  HWND window = CreateWindowExW(0, L"STATIC", L"magnet", WS_POPUP, 100, 100, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  {
    // The inner block ends the magnet's life before DestroyWindow, while the window it was
    // attached to still exists.
    ui::FormMagnet magnet;
    magnet.Attach(window);
    RECT primary = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &primary, 0);
    // Nine pixels from the left edge is within reach of the magnet, 300 from the top is not. The
    // work area must be at least 416 pixels high, or the bottom edge would come within reach as
    // well.
    RECT moving = {primary.left + 9, primary.top + 300, primary.left + 209, primary.top + 400};
    SendMessageW(window, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&moving));
    EXPECT_EQ(moving.left, primary.left);
    EXPECT_EQ(moving.right, primary.left + 200);
    EXPECT_EQ(moving.top, primary.top + 300);

    magnet.Detach();
    // The same starting rectangle as before, so the difference in the result comes from Detach
    // alone.
    RECT free = {primary.left + 9, primary.top + 300, primary.left + 209, primary.top + 400};
    SendMessageW(window, WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&free));
    EXPECT_EQ(free.left, primary.left + 9);
  }
  DestroyWindow(window);
}

// --- work-area fit ---

struct AreaCase {
  const char* name;
  RECT window;
  RECT expected;
};

class MoveIntoAreaTest : public testing::TestWithParam<AreaCase> {};

// Unlike a snap, this applies at any distance: a window wholly off the area is brought back, and
// one inside is left alone.
TEST_P(MoveIntoAreaTest, KeepsTheSizeAndMovesAsLittleAsNeeded) {
  const AreaCase& c = GetParam();
  const RECT got = ui::MoveIntoArea(c.window, kWork);
  EXPECT_EQ(got.left, c.expected.left);
  EXPECT_EQ(got.top, c.expected.top);
  EXPECT_EQ(got.right, c.expected.right);
  EXPECT_EQ(got.bottom, c.expected.bottom);
}

// "half_out_to_the_right" changes x alone and keeps its top of 10. A window 2000 wide cannot fit
// in 1024, so its left edge goes to 0 and the right one sticks out.
INSTANTIATE_TEST_SUITE_P(
    WorkArea, MoveIntoAreaTest,
    testing::Values(
        AreaCase{"inside", {300, 200, 610, 392}, {300, 200, 610, 392}},
        AreaCase{"far_right", {5000, 200, 5310, 392}, {714, 200, 1024, 392}},
        AreaCase{"far_below", {300, 4000, 610, 4192}, {300, 546, 610, 738}},
        AreaCase{"far_above_left", {-3000, -2000, -2690, -1808}, {0, 0, 310, 192}},
        AreaCase{"half_out_to_the_right", {900, 10, 1210, 202}, {714, 10, 1024, 202}},
        AreaCase{"wider_than_the_area", {-500, 100, 1500, 200}, {0, 100, 2000, 200}}),
    [](const testing::TestParamInfo<AreaCase>& info) { return std::string(info.param.name); });

TEST(WorkArea, FitLeavesWhatAMonitorShowsAndFetchesWhatNoneShows) {
  RECT work = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  // One pixel of it on the work area is enough to stay.
  const RECT corner = {work.right - 1, work.bottom - 1, work.right + 309, work.bottom + 191};
  // The rectangle is 310 x 192 and starts on the last column and row of the work area, because
  // right and bottom are exclusive. MoveIntoArea would have moved it; the fit must not.
  const RECT kept = ui::FitToWorkArea(corner);
  EXPECT_EQ(kept.left, corner.left);
  EXPECT_EQ(kept.top, corner.top);

  // Expects no second monitor that covers this spot, 2000 pixels right of the primary work area;
  // there the window would count as shown and stay.
  const RECT lost = {work.right + 2000, work.top + 100, work.right + 2310, work.top + 292};
  const RECT fetched = ui::FitToWorkArea(lost);
  EXPECT_EQ(fetched.right, work.right);
  EXPECT_EQ(fetched.left, work.right - 310);
  EXPECT_EQ(fetched.top, work.top + 100);
  EXPECT_EQ(fetched.bottom - fetched.top, 192);
}

// --- popup menu ---

// An item's text as any program reads it, through the wide function, in UTF-8.
std::string MenuText(HMENU menu, UINT position) {
  // Holds 63 units and the terminator; a longer item text would come back cut.
  wchar_t text[64] = {};
  const int length = GetMenuStringW(menu, position, text, ARRAYSIZE(text), MF_BYPOSITION);
  return tarn::Utf8(std::wstring_view(text, static_cast<size_t>(std::max(length, 0))));
}

// By position the menu is item 10, a separator, then the submenu with items 20 and 21. The
// handlers append to one string, so it shows both which items ran and in what order.
class PopupMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    menu.Add(10, "Первый", [this] { ran += "10 "; });
    menu.AddSeparator();
    ui::PopupMenu& sub = menu.AddSubmenu("Управление");
    sub.Add(20, "Второй", [this] { ran += "20 "; });
    sub.Add(21, "Третий", [this] { ran += "21 "; });
  }
  ui::PopupMenu menu;
  std::string ran;
};

TEST_F(PopupMenuTest, ItemsInSubmenusAreReachedById) {
  EXPECT_TRUE(menu.IsEnabled(21));
  // The call goes to the top menu although 21 lives in the submenu; its neighbour 20 must stay as
  // it was.
  menu.Enable(21, false);
  EXPECT_FALSE(menu.IsEnabled(21));
  EXPECT_TRUE(menu.IsEnabled(20));
  menu.Enable(21, true);
  EXPECT_TRUE(menu.IsEnabled(21));

  EXPECT_FALSE(menu.IsChecked(10));
  menu.Check(10, true);
  EXPECT_TRUE(menu.IsChecked(10));
  EXPECT_FALSE(menu.IsChecked(20));
}

// The result of Dispatch tells whether a handler ran: false for the disabled 20 and for 99, which
// no item has.
TEST_F(PopupMenuTest, DispatchRunsOnlyEnabledKnownItems) {
  menu.Enable(20, false);
  EXPECT_TRUE(menu.Dispatch(10));
  EXPECT_FALSE(menu.Dispatch(20));
  EXPECT_TRUE(menu.Dispatch(21));
  EXPECT_FALSE(menu.Dispatch(99));
  EXPECT_EQ(ran, "10 21 ");
}

TEST_F(PopupMenuTest, MenuShowsItsItemsInOrder) {
  HMENU handle = menu.Handle();
  ASSERT_EQ(GetMenuItemCount(handle), 3);
  EXPECT_EQ(MenuText(handle, 0), "Первый");
  // The state is a set of flags, so the separator bit is masked out before comparing.
  EXPECT_EQ(GetMenuState(handle, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  HMENU sub = GetSubMenu(handle, 2);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetMenuItemCount(sub), 2);
  EXPECT_EQ(MenuText(sub, 1), "Третий");
}

// Texts beyond every ANSI code page (a surrogate pair among them) reach the menu whole.
TEST(PopupMenu, ItemsAndSubmenusOfAnyScriptReadBackExactly) {
  ui::PopupMenu menu;
  menu.Add(10, "Сервер 開発 🚀", [] {});
  menu.AddSubmenu("Ærlig ə 𝄞").Add(20, "🚀", [] {});
  EXPECT_EQ(MenuText(menu.Handle(), 0), "Сервер 開発 🚀");
  // A submenu's title belongs to the parent menu, here at position 1, while its items are counted
  // from 0 in its own handle.
  EXPECT_EQ(MenuText(menu.Handle(), 1), "Ærlig ə 𝄞");
  EXPECT_EQ(MenuText(GetSubMenu(menu.Handle(), 1), 0), "🚀");
}

// --- timer ---

TEST(Timer, TicksWhileEnabledAndNeverAfterBeingSwitchedOff) {
  ui::Timer timer(20);
  int ticks = 0;
  timer.OnTimer = [&] { ++ticks; };
  EXPECT_FALSE(timer.Enabled());
  timer.SetEnabled(true);
  // Three ticks take about 60 ms; the 5000 is just the limit for a slow machine.
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }, 5000));
  timer.SetEnabled(false);
  // Counted after the switch-off. The following 200 ms cover ten intervals, so a timer still
  // running or a tick left in the queue would raise the count.
  const int seen = ticks;
  PumpFor(200);
  EXPECT_EQ(ticks, seen);
}

// The timer is switched off from inside its own callback, so the layer must cope with losing the
// timer while it handles the tick.
TEST(Timer, HandlerMaySwitchItsOwnTimerOff) {
  ui::Timer timer(20);
  int ticks = 0;
  timer.OnTimer = [&] {
    ++ticks;
    timer.SetEnabled(false);
  };
  timer.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 1; }, 5000));
  PumpFor(200);
  EXPECT_EQ(ticks, 1);
}

// --- tray icon ---

constexpr UINT kCallback = WM_APP + 7;

class TrayIconTest : public testing::Test {
 protected:
  TrayIconTest() : tray(kCallback, ui::SystemIcon(IDI_APPLICATION)) {
    tray.OnClick = [this] { ++clicks; };
  }
  // Imitates the shell's notification: the icon's id in wParam and the mouse message in lParam.
  void Mouse(UINT message) { SendMessageW(tray.Handle(), kCallback, 1, message); }

  ui::TrayIcon tray;
  int clicks = 0;
};

// A first click cannot be told from the start of a double click until the double-click time is
// over, so the event has to come late, and once.
TEST_F(TrayIconTest, SingleClickFiresOnceAfterTheDoubleClickTime) {
  Mouse(WM_LBUTTONDOWN);
  Mouse(WM_LBUTTONUP);
  EXPECT_EQ(clicks, 0);  // not before the double-click time has passed
  ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }, 5000));
  PumpFor(GetDoubleClickTime() * 2);
  EXPECT_EQ(clicks, 1);
}

// Windows replaces the second button-down of a double click with WM_LBUTTONDBLCLK, but a second
// button-up still follows. That release must not start a new single click.
TEST_F(TrayIconTest, DoubleClickFiresNothing) {
  Mouse(WM_LBUTTONDOWN);
  Mouse(WM_LBUTTONUP);
  Mouse(WM_LBUTTONDBLCLK);
  Mouse(WM_LBUTTONUP);
  PumpFor(GetDoubleClickTime() * 3);
  EXPECT_EQ(clicks, 0);
  // The next single click counts again.
  Mouse(WM_LBUTTONUP);
  EXPECT_TRUE(PumpUntil([&] { return clicks == 1; }, 5000));
}

// Counts whole pieces, not bytes: 127 times "ж" is 127 UTF-16 units but 254 bytes of UTF-8.
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The shell holds 127 UTF-16 units of a tooltip: more is cut there, and a surrogate pair that
// the cut would split goes whole.
struct HintCase {
  const char* name;
  std::string hint;
  std::string shown;
};

// TrayIconTest already brings testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class TrayHintTest : public TrayIconTest, public testing::WithParamInterface<HintCase> {};

TEST_P(TrayHintTest, HintIsCutTo127Utf16UnitsNeverWithinAPair) {
  tray.SetHint(GetParam().hint);
  EXPECT_EQ(tray.Hint(), GetParam().shown);
}

// 125 letters and a pair make exactly 127 and stay. After 126 letters the pair would end at 128,
// so it is dropped whole and 126 remain. Of pairs alone 63 fit, which is 126 units.
INSTANTIATE_TEST_SUITE_P(
    Hints, TrayHintTest,
    testing::Values(
        HintCase{"Short", "Apache: работает\nMySQL: отключен", "Apache: работает\nMySQL: отключен"},
        HintCase{"AnyScript", "Сервер 開発 🚀", "Сервер 開発 🚀"},
        HintCase{"LongAscii", std::string(200, 'x'), std::string(127, 'x')},
        HintCase{"Cyrillic127", Repeated("ж", 127), Repeated("ж", 127)},
        HintCase{"LongCyrillic", Repeated("ж", 200), Repeated("ж", 127)},
        HintCase{"PairEndsAt127", std::string(125, 'x') + "🚀", std::string(125, 'x') + "🚀"},
        HintCase{"PairAcross127", std::string(126, 'x') + "🚀y", std::string(126, 'x')},
        HintCase{"PairsOnly", Repeated("🚀", 70), Repeated("🚀", 63)}),
    [](const testing::TestParamInfo<HintCase>& info) { return std::string(info.param.name); });

TEST_F(TrayIconTest, WindowIsFoundByItsClass) {
  // FindWindowW returns the first top-level match on the desktop, so another running program with
  // a window of this class can make the test fail.
  EXPECT_EQ(FindWindowW(tarn::Wide(ui::TrayIcon::kWindowClass).c_str(), nullptr), tray.Handle());
}

}  // namespace
