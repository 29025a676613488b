// The panel's windows without a mouse, through a screen reader and in high contrast: the Tab
// cycle of each window read as a screen reader names its stops, Enter and Esc, the server
// buttons' popups from the keyboard, the toolbar's tooltips, and the colours in high contrast.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/project.h"
#include "core/wide_win32.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmMain.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "support/access_check.h"
#include "support/in_bundle.h"
#include "support/test_env.h"
#include "ui/application.h"
#include "ui/timer.h"

namespace tarn::test {
namespace {

// The window is asked with WM_GETTEXT and the count it returns excludes the terminating null, so
// the view holds just the text. Text beyond 511 characters is cut; a window without text gives an
// empty string.
std::string TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  const LRESULT n =
      SendMessageW(hwnd, WM_GETTEXT, ARRAYSIZE(buffer), reinterpret_cast<LPARAM>(buffer));
  return Utf8(std::wstring_view(buffer, static_cast<size_t>(n)));
}

// The panel's five windows as its entry makes them.
class AccessTest : public InBundle {
 protected:
  // The order matters: COM is up before any window exists, config.ini is in place before TfMain is
  // built on the bundle's folder, and fMain points to the main window before the other four are
  // made. StartupFinished comes last, when all five exist.
  void SetUp() override {
    InBundle::SetUp();
    CoInitialize(nullptr);
    bundle_.WriteFile("config.ini", "[Toolbar]\r\nHidden=1\r\n[Misc]\r\nShowBalloon=0\r\n");
    app_ = std::make_unique<ui::Application>(ui::TaskbarEntry::OwnerWindow);
    app_->SetTitle("Tarnwick");
    main_ = std::make_unique<TfMain>(bundle_.Dir());
    fMain = main_.get();
    app_->CreateForm(*main_);
    about_ = CreateAbout();
    config_ = CreateConfig();
    newHost_ = CreateNewHost();
    toolbar_ = CreateToolbar();
    fMain->StartupFinished();
  }
  // Takes down in the reverse order of SetUp. Left to the members' own destructors, the windows
  // would outlive CoUninitialize and the base's TearDown.
  void TearDown() override {
    toolbar_.reset();
    newHost_.reset();
    config_.reset();
    about_.reset();
    main_.reset();
    app_.reset();
    CoUninitialize();
    InBundle::TearDown();
  }

  // Matches the caption the form was made with, exactly. An unknown title marks the test failed
  // but does not stop it: the main window is returned so that the reference stays valid.
  ui::Form& FormNamed(const std::string& title) {
    for (ui::Form* form : std::vector<ui::Form*>{main_.get(), about_.get(), config_.get(),
                                                 newHost_.get(), toolbar_.get()})
      if (form->Args().caption == title) return *form;
    ADD_FAILURE() << "no window " << title;
    return *main_;
  }

  std::unique_ptr<ui::Application> app_;
  std::unique_ptr<TfMain> main_;
  std::unique_ptr<TfAbout> about_;
  std::unique_ptr<TfConfig> config_;
  std::unique_ptr<TfNewHost> newHost_;
  std::unique_ptr<TfToolbar> toolbar_;
};

// ---- Tab order and names ----

struct TabCase {
  // Becomes the end of the test's name, so it must be unique within the suite and hold only
  // letters and digits.
  const char* name;
  const char* title;
  std::vector<std::string> stops;  // accessible names, in the order Tab reaches them
};

class TabCycleTest : public AccessTest, public ::testing::WithParamInterface<TabCase> {};

// Tab walks every stop once in order and comes back; Shift+Tab walks them backwards; each stop
// is announced by name and the window by its title; the focus is drawn. The first stop is where
// the window opens.
TEST_P(TabCycleTest, TabAndShiftTabWalkTheNamedStopsInOrder) {
  const TabCase& c = GetParam();
  ui::Form& form = FormNamed(c.title);
  form.Show();
  app_->ProcessMessages();
  EXPECT_EQ(AccessibleName(form.Handle()), c.title);
  // The UI state's bits say what is hidden, so a set UISF_HIDEFOCUS means no focus rectangle.
  EXPECT_FALSE(SendMessageW(form.Handle(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS)
      << "the focus is not drawn";
  // With no control to start from, this gives the window's first tab stop. The focus is then put
  // there explicitly, so both walks begin at a known place.
  HWND first = GetNextDlgTabItem(form.Handle(), nullptr, FALSE);
  ASSERT_NE(first, nullptr);
  SetFocus(first);
  std::vector<std::string> forward;
  // The name is read before Tab is pressed, so the list begins with the first stop. After as many
  // Tabs as there are stops the focus must be back at it; a stop missing from the table would
  // leave it elsewhere.
  for (size_t i = 0; i < c.stops.size(); ++i) {
    forward.push_back(AnnouncedName(GetFocus()));
    Press(*app_, VK_TAB);
  }
  EXPECT_EQ(forward, c.stops);
  EXPECT_EQ(GetFocus(), first) << "Tab did not come back to the first stop";
  std::vector<std::string> backward;
  // Here the key comes before the reading, and each name goes to the front. In the About window
  // Shift+Tab from OK reaches the mail link, the host link, then OK, which is stored as OK, host,
  // mail: the same order as the table.
  for (size_t i = 0; i < c.stops.size(); ++i) {
    Press(*app_, VK_TAB, true);
    backward.insert(backward.begin(), AnnouncedName(GetFocus()));
  }
  EXPECT_EQ(backward, c.stops);
  form.Hide();
}

// Names are compared as exact UTF-8 text, so a relabelled, added or moved control needs its row
// changed too. The toolbar has no row because its buttons are not tab stops, which its own test
// checks.
INSTANTIATE_TEST_SUITE_P(
    Windows, TabCycleTest,
    ::testing::Values(
        TabCase{"Main",
                "Tarnwick - Панель управления",
                {"Запуск", "Запуск", "Запуск", "localhost", "phpMyAdmin", "MySQL Client",
                 "Выход", kProjectHost}},
        TabCase{"Config",
                "Настройки",
                {"Не открывать главное окно при запуске",
                 "Не открывать \"плавающую\" панель при запуске",
                 "Запрос перед выходом из программы",
                 "Стартовать все сервера при запуске панели управления",
                 "Останавливать все сервера при выходе из панели управления",
                 "Отображать состояние серверов при запуске",
                 "Автоматически конфигурировать виртуальные хосты при старте Apache",
                 "Запускать при входе в Windows", "ОК", "Отмена"}},
        TabCase{"NewHost",
                "Мастер создания виртуальных хостов",
                {"Название хоста (например, mywebsite.ru):", "Открыть папку после создания",
                 "Перезапустить Apache после завершения работы мастера", "Создать", "Отмена"}},
        TabCase{"About", "О программе", {"OK", kProjectHost, kProjectMail}}),
    [](const ::testing::TestParamInfo<TabCase>& info) { return std::string(info.param.name); });

// ---- Enter and Esc ----

struct KeyCase {
  const char* name;
  const char* title;
  WPARAM key;
  int result;  // of ShowModal
};

class ModalKeyTest : public AccessTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ModalKeyTest, EnterAndEscEndTheDialogAsItsButtonsDo) {
  const KeyCase& c = GetParam();
  ui::Form& form = FormNamed(c.title);
  // ShowModal does not return until the dialog ends, so the key has to come from a timer set going
  // beforehand. Ticks that arrive before the form is visible are passed over.
  ui::Timer press(50);
  press.OnTimer = [&] {
    if (!form.Visible()) return;
    // Switched off before the key is pressed, so that a tick during Press cannot send a second
    // one.
    press.SetEnabled(false);
    Press(*app_, c.key);
  };
  press.SetEnabled(true);
  EXPECT_EQ(form.ShowModal(), c.result);
}

// About answers mrOk to Esc as well as to Enter. NewHost has no Enter row, since that would create
// a host; the test below checks its default button instead.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, ModalKeyTest,
    ::testing::Values(KeyCase{"ConfigEnter", "Настройки", VK_RETURN, ui::mrOk},
                      KeyCase{"ConfigEsc", "Настройки", VK_ESCAPE, ui::mrCancel},
                      KeyCase{"NewHostEsc", "Мастер создания виртуальных хостов", VK_ESCAPE,
                              ui::mrCancel},
                      KeyCase{"AboutEnter", "О программе", VK_RETURN, ui::mrOk},
                      KeyCase{"AboutEsc", "О программе", VK_ESCAPE, ui::mrOk}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(AccessTest, NewHostsEnterIsItsCreateButton) {
  // Pressing it would make a host; the default the dialog reports is what Enter presses.
  HWND create = FindWindowExW(newHost_->Handle(), nullptr, L"Button", L"Создать");
  ASSERT_NE(create, nullptr);
  const LRESULT id = SendMessageW(newHost_->Handle(), DM_GETDEFID, 0, 0);
  // DM_GETDEFID returns zero when there is no default button. The high word's flag shows that the
  // low word really is a control's id.
  EXPECT_EQ(HIWORD(id), DC_HASDEFID);
  EXPECT_EQ(LOWORD(id), GetDlgCtrlID(create));
}

// Hiding and ending are checked apart, because a window that closed and ended the application
// would no longer be visible either.
TEST_F(AccessTest, EscHidesTheMainWindowWhichHasNoCancelButton) {
  main_->Show();
  SetFocus(GetNextDlgTabItem(main_->Handle(), nullptr, FALSE));
  Press(*app_, VK_ESCAPE);
  EXPECT_FALSE(main_->Visible());
  EXPECT_FALSE(app_->Terminated()) << "Esc ended the panel";
}

// ---- the server buttons' popups from the keyboard ----

struct PopupCase {
  const char* name;
  WPARAM key;
  bool shift;
};

class KeyboardPopupTest : public AccessTest, public ::testing::WithParamInterface<PopupCase> {};

// An open popup menu runs a message loop of its own until it is closed, so the timer both observes
// the menu and ends it, letting Press return.
TEST_P(KeyboardPopupTest, OpensTheServerButtonsPopupAtTheButton) {
  const PopupCase& c = GetParam();
  main_->Show();
  app_->ProcessMessages();
  HWND button = GetNextDlgTabItem(main_->Handle(), nullptr, FALSE);  // Apache's
  SetFocus(button);
  RECT buttonRect{};
  GetWindowRect(button, &buttonRect);
  bool opened = false;
  RECT menuRect{};
  ui::Timer closer(50);
  closer.OnTimer = [&] {
    // #32768 is the system's window class for menus. Such a window may exist without being shown,
    // hence the visibility check. The rectangle is read before EndMenu, while the menu is still on
    // screen.
    HWND menu = FindWindowW(L"#32768", nullptr);
    if (!menu || !IsWindowVisible(menu)) return;
    opened = true;
    GetWindowRect(menu, &menuRect);
    EndMenu();
  };
  closer.SetEnabled(true);
  Press(*app_, c.key, c.shift);
  closer.SetEnabled(false);
  ASSERT_TRUE(opened) << "no popup";
  // Its corner at the button's centre.
  EXPECT_LE(menuRect.left, (buttonRect.left + buttonRect.right) / 2 + 1);
  // The bounds leave room for the system to shift the menu so that it fits the screen. For a
  // button from 100 to 180 the centre is 140: the menu's left edge may be at most 141, and its
  // right edge must reach at least 100.
  EXPECT_GE(menuRect.right, buttonRect.left);
}

// Windows' default handling turns both keys into a context menu request that carries no mouse
// position.
INSTANTIATE_TEST_SUITE_P(Keys, KeyboardPopupTest,
                         ::testing::Values(PopupCase{"ShiftF10", VK_F10, true},
                                           PopupCase{"MenuKey", VK_APPS, false}),
                         [](const ::testing::TestParamInfo<PopupCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- the toolbar ----

BOOL CALLBACK CollectChildren(HWND hwnd, LPARAM param) {
  // The parameter is the caller's vector, and TRUE keeps the enumeration going. EnumChildWindows
  // also visits nested children, so the caller's count covers every depth.
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(hwnd);
  return TRUE;
}

// The pair carries the wanted owner in and the tooltip found out. A tooltip is a top-level window
// owned by the toolbar, not its child, so it is looked for among the thread's windows. FALSE ends
// the search at the first match.
BOOL CALLBACK FindTooltip(HWND hwnd, LPARAM param) {
  auto* found = reinterpret_cast<std::pair<HWND, HWND>*>(param);
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, ARRAYSIZE(cls));
  if (lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0 && GetWindow(hwnd, GW_OWNER) == found->first) {
    found->second = hwnd;
    return FALSE;
  }
  return TRUE;
}

TEST_F(AccessTest, ToolbarButtonsAreNamedByTheirCommandsAndShowThemAsTooltips) {
  std::vector<HWND> buttons;
  EnumChildWindows(toolbar_->Handle(), CollectChildren, reinterpret_cast<LPARAM>(&buttons));
  ASSERT_EQ(buttons.size(), 6u);
  std::pair<HWND, HWND> tooltip{toolbar_->Handle(), nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindTooltip, reinterpret_cast<LPARAM>(&tooltip));
  ASSERT_NE(tooltip.second, nullptr) << "the toolbar has no tooltip";
  EXPECT_EQ(SendMessageW(tooltip.second, TTM_GETTOOLCOUNT, 0, 0), 6);
  for (HWND button : buttons) {
    const std::string name = TextOf(button);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(AccessibleName(button), name);
    EXPECT_FALSE(GetWindowLongPtrW(button, GWL_STYLE) & WS_TABSTOP) << name;
    wchar_t tip[128] = {};
    // The tooltip control finds a tool by hwnd and uId together; here uId is the button's own
    // handle. If no tool matches, tip stays empty and differs from the button's name, which was
    // checked to be non-empty.
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = toolbar_->Handle();
    tool.uId = reinterpret_cast<UINT_PTR>(button);
    tool.lpszText = tip;
    SendMessageW(tooltip.second, TTM_GETTEXTW, ARRAYSIZE(tip), reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(Utf8(tip), name);
  }
}

// ---- high contrast ----

// Switches the prefix's high-contrast theme on for the test and back off after it; where the
// system keeps it off (Wine does), the application is told instead.
class HighContrastOn {
 public:
  explicit HighContrastOn(ui::Application& app) : app_(app) {
    HIGHCONTRASTW on{sizeof on, HCF_HIGHCONTRASTON, nullptr};
    SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof on, &on, SPIF_SENDCHANGE);
    HIGHCONTRASTW now{sizeof now, 0, nullptr};
    // Whether the system took the setting is decided by reading it back, not by the result of the
    // call that set it.
    bySystem_ = SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof now, &now, 0) &&
                (now.dwFlags & HCF_HIGHCONTRASTON);
    if (!bySystem_) app_.SetHighContrastForTest(1);
  }
  // The system's setting is touched only if the constructor got it switched on. The object keeps a
  // reference to the application, so it must be destroyed first; as a local of the test body it
  // goes before TearDown.
  ~HighContrastOn() {
    HIGHCONTRASTW off{sizeof off, 0, nullptr};
    if (bySystem_) SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof off, &off, SPIF_SENDCHANGE);
    app_.SetHighContrastForTest(-1);
  }
  bool BySystem() const { return bySystem_; }

 private:
  ui::Application& app_;
  bool bySystem_ = false;
};

struct TextColour {
  HWND form;
  std::string label;
  // An index for GetSysColor, not a colour: it is resolved at the comparison, after high contrast
  // has been switched on.
  int sysColour;
};

// Nothing is read from the screen for the labels. Each label's parent is sent WM_CTLCOLORSTATIC as
// when the label paints, which sets the text colour in the given context and returns the
// background brush.
TEST_F(AccessTest, HighContrastDrawsInTheSystemsColours) {
  HighContrastOn on(*app_);
  RecordProperty("high_contrast_by", on.BySystem() ? "system" : "application");
  // The labels' texts on the system's face: the status words, the links.
  const TextColour texts[] = {
      {main_->Handle(), "отключен", COLOR_BTNTEXT},
      {main_->Handle(), kProjectHost, COLOR_HOTLIGHT},
      {about_->Handle(), kProjectMail, COLOR_HOTLIGHT},
      {about_->Handle(), "Команда Tarnwick", COLOR_BTNTEXT},
  };
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  for (const TextColour& t : texts) {
    HWND label = nullptr;
    // Searches the form's children and their children, two levels deep, and stops at the first
    // window whose text equals the label.
    for (HWND child = FindWindowExW(t.form, nullptr, nullptr, nullptr); child && !label;
         child = FindWindowExW(t.form, child, nullptr, nullptr)) {
      if (TextOf(child) == t.label) label = child;
      for (HWND inner = FindWindowExW(child, nullptr, nullptr, nullptr); inner && !label;
           inner = FindWindowExW(child, inner, nullptr, nullptr))
        if (TextOf(inner) == t.label) label = inner;
    }
    ASSERT_NE(label, nullptr) << t.label;
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
        reinterpret_cast<LPARAM>(label)));
    LOGBRUSH fill{};
    GetObjectW(brush, sizeof fill, &fill);
    EXPECT_EQ(GetTextColor(dc), GetSysColor(t.sysColour)) << t.label;
    EXPECT_EQ(fill.lbColor, GetSysColor(COLOR_BTNFACE)) << t.label;
  }
  // The toolbar's orange rows give way to the face colour, in its middle as at its edge.
  RECT client{};
  GetClientRect(toolbar_->Handle(), &client);
  // Made from the screen's context, because a new memory context holds a one-pixel monochrome
  // bitmap and a bitmap compatible with that would lose the colours.
  HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(dc, canvas);
  // WM_PRINTCLIENT has the toolbar paint into the given context, so it need not be visible.
  SendMessageW(toolbar_->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  EXPECT_EQ(GetPixel(dc, client.right / 2, 1), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(GetPixel(dc, 2, client.bottom / 2), GetSysColor(COLOR_BTNFACE));
  // The bitmap must be out of the context before it can be deleted. The label brushes are not
  // deleted here, as they belong to the windows that returned them.
  SelectObject(dc, old);
  DeleteObject(canvas);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace tarn::test
