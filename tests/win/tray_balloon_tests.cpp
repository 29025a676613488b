// The tray icon's balloon click, and its menu brought up to date right before it opens.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/message_pump.h"
#include "ui/gdi.h"
#include "ui/popup_menu.h"
#include "ui/timer.h"
#include "ui/tray_icon.h"

namespace {

constexpr UINT kCallback = WM_APP + 9;

using tarn::test::PumpFor;

class TrayBalloonTest : public testing::Test {
 protected:
  TrayBalloonTest() : tray(kCallback, ui::SystemIcon(IDI_WARNING)) {}
  void Mouse(UINT message) { SendMessageW(tray.Handle(), kCallback, 1, message); }
  ui::TrayIcon tray;
};

TEST_F(TrayBalloonTest, ClickOnTheBalloonIsItsOwnAndNoIconClick) {
  int balloonClicks = 0, clicks = 0;
  tray.OnBalloonClick = [&] { ++balloonClicks; };
  tray.OnClick = [&] { ++clicks; };
  Mouse(NIN_BALLOONUSERCLICK);
  EXPECT_EQ(balloonClicks, 1);
  PumpFor(GetDoubleClickTime() * 2);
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

}  // namespace
