// The tray icon's balloon: what it shows within the shell's limits, its click, and the menu
// brought up to date right before it opens.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"

namespace {

constexpr UINT kCallback = WM_APP + 9;

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (condition()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

struct TooltipQuery {
  const std::string& needle;
  std::string found;
};

BOOL CALLBACK FindTooltip(HWND w, LPARAM p) {
  auto* q = reinterpret_cast<TooltipQuery*>(p);
  char cls[64] = {};
  GetClassNameA(w, cls, sizeof cls);
  if (std::string(cls) != "tooltips_class32" || !IsWindowVisible(w)) return TRUE;
  char text[1024] = {};
  GetWindowTextA(w, text, sizeof text);
  if (std::string(text).find(q->needle) == std::string::npos) return TRUE;
  q->found = text;
  return FALSE;
}

// The text of a shown tooltip window (a balloon is one) that contains needle, of any process.
std::string ShownTooltip(const std::string& needle) {
  TooltipQuery q{needle, {}};
  EnumWindows(&FindTooltip, reinterpret_cast<LPARAM>(&q));
  return q.found;
}

class TrayBalloonTest : public testing::Test {
 protected:
  TrayBalloonTest() : tray(kCallback, LoadIconA(nullptr, MAKEINTRESOURCEA(32515))) {}
  ~TrayBalloonTest() override { tray.SetIconVisible(false); }
  void Mouse(UINT message) { SendMessageA(tray.Handle(), kCallback, 1, message); }
  ui::TrayIcon tray;
};

TEST_F(TrayBalloonTest, ClickOnTheBalloonIsItsOwnAndNoIconClick) {
  int balloonClicks = 0, clicks = 0;
  tray.OnBalloonClick = [&] { ++balloonClicks; };
  tray.OnClick = [&] { ++clicks; };
  Mouse(NIN_BALLOONUSERCLICK);
  EXPECT_EQ(balloonClicks, 1);
  PumpUntil([] { return false; }, GetDoubleClickTime() * 2);
  EXPECT_EQ(clicks, 0);
}

TEST_F(TrayBalloonTest, MenuIsBroughtUpToDateRightBeforeItOpens) {
  ui::PopupMenu menu;
  menu.Add(10, "Журнал ошибок", [] {});
  tray.Menu = &menu;
  bool enabledWhenShown = true;
  tray.OnMenuOpening = [&] { menu.Enable(10, false); };
  // The menu's own loop runs the timer, which reads the item and closes the menu.
  ui::Timer closer(100);
  closer.OnTimer = [&] {
    closer.SetEnabled(false);
    enabledWhenShown = menu.IsEnabled(10);
    EndMenu();
  };
  closer.SetEnabled(true);
  Mouse(WM_RBUTTONUP);
  EXPECT_FALSE(enabledWhenShown);
}

TEST_F(TrayBalloonTest, LongTextIsCutToTheShellsLimit) {
  tray.SetIconVisible(true);
  const std::string text = "Apache не запустился " +
                           std::string(300, 'x') + "END";
  tray.ShowBalloon("Tarnwick", text, NIIF_WARNING, 10);
  std::string shown;
  ASSERT_TRUE(PumpUntil([&] { return !(shown = ShownTooltip("Apache ")).empty(); }, 10000))
      << "no balloon";
  EXPECT_EQ(shown.find("END"), std::string::npos);
  EXPECT_NE(shown.find(text.substr(0, 255)), std::string::npos) << shown;
}

}  // namespace
