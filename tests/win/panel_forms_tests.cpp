// The panel's windows inside this test's process, made as the panel's entry makes them, in a
// temporary bundle of stand-in servers: the tray menu and what the status display does to it,
// the tooltip and the start-up balloon, the commands behind items and buttons, and where saved
// positions put the windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/event_log.h"
#include "core/fileio.h"
#include "core/platform_win32.h"
#include "core/servers.h"
#include "core/system_library_win32.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "panel/frmAbout.h"
#include "panel/frmConfig.h"
#include "panel/frmLogs.h"
#include "panel/frmMain.h"
#include "panel/frmNewHost.h"
#include "panel/frmToolbar.h"
#include "panel/single_instance.h"
#include "support/in_bundle.h"
#include "support/test_env.h"
#include "ui/application.h"
#include "ui/gdi.h"

namespace tarn::test {
namespace {

using namespace panel;

constexpr const char* kApacheExe = "apache\\bin\\httpd.exe";
constexpr const char* kMySqlExe = "mysql\\bin\\mysqld.exe";
constexpr const char* kFtpServExe = "ftpserv\\SlimFTPd.exe";
constexpr const char* kPhpExe = "php\\php.exe";
const char* const kServerExes[] = {kApacheExe, kMySqlExe, kFtpServExe};

// A window's text as any program reads it, through the wide message, in UTF-8.
std::string TextOf(HWND hwnd) {
  wchar_t buffer[512] = {};
  const LRESULT n =
      SendMessageW(hwnd, WM_GETTEXT, ARRAYSIZE(buffer), reinterpret_cast<LPARAM>(buffer));
  return Utf8(std::wstring_view(buffer, static_cast<size_t>(n)));
}

std::string ClassOf(HWND hwnd) {
  wchar_t buffer[64] = {};
  GetClassNameW(hwnd, buffer, ARRAYSIZE(buffer));
  return Utf8(buffer);
}

// The child window of parent with that class and text, the text found through the wide
// function.
HWND ChildWithText(HWND parent, const wchar_t* windowClass, const std::string& text) {
  return FindWindowExW(parent, nullptr, windowClass, Wide(text).c_str());
}

// The five windows as the panel's entry makes them, and gone again in the reverse order.
class PanelForms {
 public:
  explicit PanelForms(const std::string& appDir) : app_(ui::TaskbarEntry::OwnerWindow) {
    app_.SetTitle("Tarnwick");
    main_ = std::make_unique<TfMain>(appDir);
    fMain = main_.get();
    app_.CreateForm(*main_);
    about_ = CreateAbout();
    config_ = CreateConfig();
    newHost_ = CreateNewHost();
    logs_ = CreateLogs();
    toolbar_ = CreateToolbar();
    fMain->StartupFinished();
  }
  ~PanelForms() {
    toolbar_.reset();
    logs_.reset();
    newHost_.reset();
    config_.reset();
    about_.reset();
    main_.reset();
  }

 private:
  ui::Application app_;
  std::unique_ptr<TfMain> main_;
  std::unique_ptr<TfAbout> about_;
  std::unique_ptr<TfConfig> config_;
  std::unique_ptr<TfNewHost> newHost_;
  std::unique_ptr<TfLogs> logs_;
  std::unique_ptr<TfToolbar> toolbar_;
};

// A message box of the UI thread as another thread saw it before pressing one of its buttons.
struct SeenBox {
  bool seen = false;
  std::string title;
  std::string text;
  HICON icon = nullptr;
  bool yes = false;
  bool no = false;
  bool ok = false;
};

BOOL CALLBACK FindBox(HWND hwnd, LPARAM param) {
  if (IsWindowVisible(hwnd) && ClassOf(hwnd) == "#32770") {
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK ReadBoxChild(HWND child, LPARAM param) {
  auto* box = reinterpret_cast<SeenBox*>(param);
  if (ClassOf(child) == "Static") {
    if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
      box->icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
    else if (!TextOf(child).empty())
      box->text = TextOf(child);
  }
  return TRUE;
}

// Waits on a thread of its own for a message box of the UI thread, reads it and presses the
// button; the destructor waits for the thread.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button) : uiThread_(GetCurrentThreadId()) {
    worker_ = std::thread([this, button] {
      HWND box = nullptr;
      for (int waited = 0; !box && waited < 10000; waited += 20) {
        EnumThreadWindows(uiThread_, FindBox, reinterpret_cast<LPARAM>(&box));
        if (!box) Sleep(20);
      }
      if (!box) return;
      seen_.seen = true;
      seen_.title = TextOf(box);
      seen_.yes = GetDlgItem(box, IDYES) != nullptr;
      seen_.no = GetDlgItem(box, IDNO) != nullptr;
      seen_.ok = GetDlgItem(box, IDOK) != nullptr;
      EnumChildWindows(box, ReadBoxChild, reinterpret_cast<LPARAM>(&seen_));
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
    });
  }
  ~BoxAnswerer() { Wait(); }
  const SeenBox& Wait() {
    if (worker_.joinable()) worker_.join();
    return seen_;
  }

 private:
  DWORD uiThread_;
  SeenBox seen_;
  std::thread worker_;
};

class PanelFormsTest : public InBundle {
 protected:
  void SetUp() override {
    InBundle::SetUp();
    for (const char* exe : kServerExes) bundle_.PlaceStandin(exe);
    bundle_.PlaceStandin(kPhpExe);
    bundle_.SetStandinOptions(kPhpExe, {"exit=0"});
  }
  void TearDown() override {
    forms_.reset();
    byHand_.clear();
    InBundle::TearDown();
  }

  // The toolbar stays hidden unless the config speaks of it: under Wine without a window
  // manager every visible window costs seconds to destroy.
  void StartPanel(const std::string& config = "") {
    const bool ownToolbar = config.find("[Toolbar]") != std::string::npos;
    bundle_.WriteFile("config.ini", ownToolbar ? config : config + "[Toolbar]\r\nHidden=1\r\n");
    forms_ = std::make_unique<PanelForms>(bundle_.Dir());
  }
  TfMain& Main() { return *fMain; }

  std::vector<StandinRecord> Starts(const std::string& relativeExe) const {
    std::vector<StandinRecord> out;
    for (const StandinRecord& r : RecordsOf(bundle_.ReadLog(), "start"))
      if (SamePath(r.exe, bundle_.Path(relativeExe))) out.push_back(r);
    return out;
  }
  bool WaitStarts(const std::string& relativeExe, size_t count) {
    return WaitUntil([&] { return Starts(relativeExe).size() >= count; }, 15000);
  }

  // A server started outside the panel; it runs until EndByHand or the end of the test.
  void StartByHand(const char* relativeExe) {
    const size_t before = Starts(relativeExe).size();
    byHand_.push_back(std::make_unique<TestProcess>(bundle_.Path(relativeExe)));
    ASSERT_TRUE(byHand_.back()->Started()) << relativeExe;
    ASSERT_TRUE(WaitStarts(relativeExe, before + 1)) << relativeExe << " did not start";
  }
  void EndByHand() {
    for (auto& process : byHand_) {
      process->Terminate();
      process->WaitExit(5000);
    }
    byHand_.clear();
  }

  std::unique_ptr<PanelForms> forms_;
  std::vector<std::unique_ptr<TestProcess>> byHand_;
};

// ---- the tray menu ----

struct Item {
  const char* caption;  // nullptr: a separator
  bool picture;
  std::vector<const char*> submenu;
};

const Item kTrayMenu[] = {
    {"Панель управления", true, {}},
    {nullptr, false, {}},
    {"\"Плавающая\" панель", false, {}},
    {nullptr, false, {}},
    {"Запустить все", true, {}},
    {"Остановить все", true, {}},
    {"Перезапустить все", true, {}},
    {nullptr, false, {}},
    {"Восстановить хосты", true, {}},
    {"Управление",
     true,
     {"Открыть \"http://localhost\"", "Открыть \"/vhosts\"", nullptr, "Клиент MySQL",
      "phpMyAdmin", "Sypex Dumper", "Список сайтов", nullptr, "Создать виртуальный хост...",
      nullptr, "php.ini"}},
    {"Журналы", false, {}},
    {nullptr, false, {}},
    {"Apache", true, {"Запустить", "Остановить", "Перезапустить", "Журнал ошибок",
                      "Настройки сервера"}},
    {"MySQL", true, {"Запустить", "Остановить", "Перезапустить", "Журнал ошибок",
                     "Настройки сервера"}},
    {"SlimFTP", true, {"Запустить", "Остановить", "Перезапустить", "Журнал ошибок",
                       "Настройки сервера"}},
    {nullptr, false, {}},
    {"Настройки...", true, {}},
    {"О программе...", true, {}},
    {nullptr, false, {}},
    {"Выход", false, {}},
};

struct MenuEntry {
  bool separator = false;
  std::string caption;
  bool picture = false;
  HMENU submenu = nullptr;
};

MenuEntry EntryAt(HMENU menu, int position) {
  wchar_t caption[128] = {};
  MENUITEMINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_BITMAP | MIIM_DATA | MIIM_SUBMENU;
  info.dwTypeData = caption;
  info.cch = ARRAYSIZE(caption);
  MenuEntry entry;
  if (!GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info)) return entry;
  entry.separator = (info.fType & MFT_SEPARATOR) != 0;
  entry.caption = entry.separator ? "" : Utf8(caption);
  entry.picture = info.hbmpItem == HBMMENU_CALLBACK && info.dwItemData != 0;
  entry.submenu = info.hSubMenu;
  return entry;
}

void ExpectItems(HMENU menu, const std::vector<const char*>& captions, const std::string& where) {
  for (size_t i = 0; i < captions.size(); ++i) {
    const MenuEntry entry = EntryAt(menu, static_cast<int>(i));
    if (captions[i] == nullptr) {
      EXPECT_TRUE(entry.separator) << where << " #" << i + 1;
    } else {
      EXPECT_FALSE(entry.separator) << where << " #" << i + 1;
      EXPECT_EQ(entry.caption, captions[i]) << where << " #" << i + 1;
      EXPECT_FALSE(entry.picture) << where << " #" << i + 1;
    }
  }
}

TEST_F(PanelFormsTest, TrayMenuHasItsItemsInOrderWithTheirPictures) {
  StartPanel();
  HMENU tray = Main().TrayMenu().Handle();
  ASSERT_EQ(GetMenuItemCount(tray), static_cast<int>(std::size(kTrayMenu)));
  for (size_t i = 0; i < std::size(kTrayMenu); ++i) {
    const Item& expected = kTrayMenu[i];
    const MenuEntry entry = EntryAt(tray, static_cast<int>(i));
    const std::string where = "item " + std::to_string(i + 1);
    if (!expected.caption) {
      EXPECT_TRUE(entry.separator) << where;
      continue;
    }
    EXPECT_EQ(entry.caption, expected.caption) << where;
    EXPECT_EQ(entry.picture, expected.picture) << where;
    EXPECT_EQ(entry.submenu != nullptr, !expected.submenu.empty()) << where;
    if (!entry.submenu) continue;
    EXPECT_EQ(GetMenuItemCount(entry.submenu), static_cast<int>(expected.submenu.size()))
        << where;
    ExpectItems(entry.submenu, expected.submenu, entry.caption);
  }
}

struct Running {
  bool apache, mySql, ftpServ;
  bool Of(int server) const { return server == 0 ? apache : server == 1 ? mySql : ftpServ; }
  Running Complement() const { return {!apache, !mySql, !ftpServ}; }
};

std::string TooltipFor(const Running& r) {
  auto word = [](bool running) { return running ? "работает" : "отключен"; };
  return std::string("Apache: ") + word(r.apache) + "\nMySQL: " + word(r.mySql) +
         "\nSlimFTP: " + word(r.ftpServ);
}

struct StateCase {
  const char* name;
  Running running;
};

class TrayStateTest : public PanelFormsTest, public ::testing::WithParamInterface<StateCase> {
 protected:
  void StartByHand(const Running& r) {
    for (int s = 0; s < 3; ++s)
      if (r.Of(s)) PanelFormsTest::StartByHand(kServerExes[s]);
  }

  // Each server's Start, Stop and Restart, the three combined items and the tooltip.
  void ExpectShown(const Running& r, const char* when) {
    ui::PopupMenu& tray = Main().TrayMenu();
    for (int s = 0; s < 3; ++s) {
      const unsigned start = kCmdApacheStart + 3 * s;
      EXPECT_EQ(tray.IsEnabled(start), !r.Of(s)) << when << ": server " << s << " Start";
      EXPECT_EQ(tray.IsEnabled(start + 1), r.Of(s)) << when << ": server " << s << " Stop";
      EXPECT_EQ(tray.IsEnabled(start + 2), r.Of(s)) << when << ": server " << s << " Restart";
    }
    const bool all = r.apache && r.mySql && r.ftpServ;
    const bool any = r.apache || r.mySql || r.ftpServ;
    EXPECT_EQ(tray.IsEnabled(kCmdStartAll), !all) << when << ": start all";
    EXPECT_EQ(tray.IsEnabled(kCmdStopAll), any) << when << ": stop all";
    EXPECT_EQ(tray.IsEnabled(kCmdRestartAll), any) << when << ": restart all";
    EXPECT_EQ(Main().Tray().Hint(), TooltipFor(r)) << when;
  }
};

// The servers of the case run at start-up; then they end and the others start, and the next poll
// shows the opposite in the menu and in the tooltip.
TEST_P(TrayStateTest, ServerAndCombinedItemsAndTheTooltipFollowTheServers) {
  const Running& r = GetParam().running;
  StartByHand(r);
  StartPanel();
  ExpectShown(r, "start-up display");
  Main().MainTimerTimer();
  ExpectShown(r, "first poll");

  EndByHand();
  StartByHand(r.Complement());
  Main().MainTimerTimer();
  ExpectShown(r.Complement(), "poll after the change");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrayStateTest,
    ::testing::Values(StateCase{"NoneRuns", {false, false, false}},
                      StateCase{"MySqlRuns", {false, true, false}},
                      StateCase{"ApacheAndFtpRun", {true, false, true}},
                      StateCase{"AllRun", {true, true, true}}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// ---- the start-up balloon ----

class BalloonTest : public PanelFormsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BalloonTest, AnnouncesTheTooltipOnlyWhenAskedTo) {
  const bool show = GetParam();
  StartByHand(kMySqlExe);
  StartPanel(show ? "" : "[Misc]\r\nShowBalloon=0\r\n");
  const ui::TrayIcon& icon = Main().Tray();
  EXPECT_EQ(icon.Hint(), TooltipFor({false, true, false})) << "the tooltip is built either way";
  const ui::TrayIcon::Balloon& balloon = icon.LastBalloon();
  if (!show) {
    EXPECT_TRUE(balloon.title.empty() && balloon.text.empty()) << "a balloon was shown";
    return;
  }
  EXPECT_EQ(balloon.title, "Tarnwick");
  EXPECT_EQ(balloon.text, icon.Hint());
  EXPECT_EQ(balloon.flags, static_cast<DWORD>(NIIF_INFO));
  EXPECT_EQ(balloon.timeoutSeconds, 10u);
}

INSTANTIATE_TEST_SUITE_P(ShowBalloon, BalloonTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "On" : "Off");
                         });

// ---- "Восстановить хосты" ----

struct RestoreCase {
  const char* name;
  const char* config;
  int answer;
  bool runs;
};

class RestoreHostsTest : public PanelFormsTest,
                         public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(RestoreHostsTest, AsksThenRunsTheRestoreHookOnlyOnYesWithTheHooksOn) {
  const RestoreCase& c = GetParam();
  StartPanel(c.config);
  const HICON question = ui::SystemIcon(IDI_QUESTION);
  BoxAnswerer answerer(c.answer);
  ASSERT_TRUE(Main().TrayMenu().Dispatch(kCmdRestoreHosts));
  const SeenBox& box = answerer.Wait();
  ASSERT_TRUE(box.seen) << "no question";
  EXPECT_EQ(box.title, "Подтверждение");
  EXPECT_EQ(box.text, "Восстановить хосты?");
  EXPECT_EQ(box.icon, question) << "not the question icon";
  EXPECT_TRUE(box.yes && box.no && !box.ok);

  // The hook is waited for: when it runs, its record is there once the command returns.
  const auto hooks = Starts(kPhpExe);
  ASSERT_EQ(hooks.size(), c.runs ? 1u : 0u);
  if (c.runs) {
    EXPECT_EQ(hooks[0].commandLine, "php\\php.exe -n etc\\restore_vh.php");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreHostsTest,
    ::testing::Values(RestoreCase{"NoDoesNothing", "", IDNO, false},
                      RestoreCase{"YesRunsTheHook", "", IDYES, true},
                      RestoreCase{"HooksOffRunNothing", "[Tools]\r\nInitHosts=0\r\n", IDYES,
                                  false}),
    [](const ::testing::TestParamInfo<RestoreCase>& info) { return std::string(info.param.name); });

// ---- the log-off ----

// Windows logs off with Apache running and the automatic stop on: the restore hook of its stop
// gets the bound it gets at an exit, so a hook that hangs cannot hold the log-off.
TEST_F(PanelFormsTest, AtLogOffAHangingRestoreHookIsCutAtItsBound) {
  constexpr unsigned kHookRunsMs = 40000;
  bundle_.SetStandinOptions(kPhpExe, {"wait=" + std::to_string(kHookRunsMs)});
  StartByHand(kApacheExe);
  StartPanel("[Misc]\r\nAutoStop=1\r\nShowBalloon=0\r\n");

  const ULONGLONG before = GetTickCount64();
  SendMessageW(Main().Handle(), WM_QUERYENDSESSION, 0, 0);
  SendMessageW(Main().Handle(), WM_ENDSESSION, TRUE, 0);
  const ULONGLONG took = GetTickCount64() - before;

  const auto hooks = Starts(kPhpExe);
  ASSERT_EQ(hooks.size(), 1u) << "the restore hook did not run";
  EXPECT_EQ(hooks[0].commandLine, "php\\php.exe -n etc\\restore_vh.php");
  EXPECT_FALSE(ProcessAlive(hooks[0].pid)) << "the hook outlived the log-off";
  EXPECT_TRUE(RecordsOf(bundle_.ReadLog(), "timed-exit").empty()) << "the hook ran to its end";
  EXPECT_GE(took, tarn::ServerControl::kStopTimeoutMs - 500) << "the hook got less than its bound";
  EXPECT_LT(took, kHookRunsMs / 2) << "the log-off waited for the hook";
  EXPECT_EQ(bundle_.Records("clean-exit", kApacheExe).size(), 1u) << "Apache was not stopped";
}

// ---- the server buttons' "Перезапустить" ----

struct RestartCase {
  const char* name;
  unsigned command;
  int server;
};

class ButtonRestartTest : public PanelFormsTest,
                          public ::testing::WithParamInterface<RestartCase> {};

TEST_P(ButtonRestartTest, RestartsItsOwnServerAndNoOther) {
  const RestartCase& c = GetParam();
  for (const char* exe : kServerExes) StartByHand(exe);
  StartPanel("[Misc]\r\nShowBalloon=0\r\n");
  // Chosen from the button's menu, the item arrives as its command.
  SendMessageW(Main().Handle(), WM_COMMAND, c.command, 0);
  EXPECT_TRUE(WaitStarts(kServerExes[c.server], 2)) << "the server was not started again";
  for (int s = 0; s < 3; ++s) {
    if (s != c.server) {
      EXPECT_EQ(Starts(kServerExes[s]).size(), 1u) << kServerExes[s];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonRestartTest,
    ::testing::Values(RestartCase{"Apache", kCmdApacheButtonRestart, 0},
                      RestartCase{"MySql", kCmdMySqlButtonRestart, 1},
                      RestartCase{"FtpServ", kCmdFtpServButtonRestart, 2}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

// ---- the configuration files ----

TEST_F(PanelFormsTest, ServerButtonsMenusOfferRestartTheServersTwoFilesAndItsLogs) {
  StartPanel();
  for (ServerId id : kAllServers) {
    HMENU menu = Main().ServerButtonMenu(id).Handle();
    EXPECT_EQ(GetMenuItemCount(menu), 4) << Info(id).shownAs;
    ExpectItems(menu, {"Перезапустить", "Журнал ошибок", "Настройки сервера", "Журналы"},
                Info(id).shownAs);
  }
}

// ---- the logs window ----

std::vector<std::string> ShownTexts(const TfLogs& logs) {
  std::vector<std::string> texts;
  for (size_t i = 0; logs.Rows() && i < logs.Rows()->Size(); ++i)
    texts.push_back(logs.Rows()->At(i)->text);
  return texts;
}

// A server button's item opens the window on that server's lines; the poll feeds it while it
// shows and reads nothing once it is closed; its place is kept in config.ini.
TEST_F(PanelFormsTest, LogsWindowShowsAServersLinesLiveWhileOpenAndKeepsItsPlace) {
  bundle_.WriteFile("apache\\logs\\error.log", "[error] boom\r\n[warn] careful\r\n");
  bundle_.WriteFile("ravelto.log", "moved\r\n");
  // The panel's own events go to the bundle's temp folder, new for this test.
  bundle_.WriteFile("temp\\placeholder", "");
  StartPanel();
  ASSERT_NE(fLogs, nullptr);
  EXPECT_FALSE(fLogs->Visible());
  Main().RunCommand(panel::kCmdApacheLogs);
  ASSERT_TRUE(fLogs->Visible());
  EXPECT_EQ(ShownTexts(*fLogs), (std::vector<std::string>{"[error] boom", "[warn] careful"}));
  EXPECT_EQ(ListView_GetItemCount(fLogs->List().Handle()), 2);

  ASSERT_TRUE(tarn::AppendToFile(bundle_.Path("apache\\logs\\error.log"), "[notice] later\r\n"));
  Main().MainTimerTimer();
  EXPECT_EQ(ShownTexts(*fLogs),
            (std::vector<std::string>{"[error] boom", "[warn] careful", "[notice] later"}));
  EXPECT_EQ(ListView_GetItemCount(fLogs->List().Handle()), 3);

  // The tray's item: every source.
  Main().RunCommand(panel::kCmdLogs);
  EXPECT_EQ(ShownTexts(*fLogs).size(), 4u);

  // More than the window keeps: the oldest go, in the list as in the store.
  std::string many;
  for (int i = 1; i <= 20000; ++i) many += "line " + std::to_string(i) + "\r\n";
  ASSERT_TRUE(tarn::AppendToFile(bundle_.Path("apache\\logs\\error.log"), many));
  Main().MainTimerTimer();
  const std::vector<std::string> kept = ShownTexts(*fLogs);
  ASSERT_EQ(kept.size(), 20000u);
  EXPECT_EQ(kept.front(), "line 1");
  EXPECT_EQ(kept.back(), "line 20000");
  EXPECT_EQ(ListView_GetItemCount(fLogs->List().Handle()), 20000);

  fLogs->Close();
  EXPECT_FALSE(fLogs->Visible());
  EXPECT_EQ(fLogs->Rows(), nullptr) << "a closed window keeps nothing";
  Main().MainTimerTimer();
  EXPECT_EQ(fLogs->Rows(), nullptr) << "a closed window reads nothing";
  const std::string ini = bundle_.ReadFile("config.ini");
  EXPECT_NE(ini.find("[LogsWindow]"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("Width=0"), std::string::npos) << ini;
}

// The shell's "open" of .conf and .ini files runs a stand-in of the bundle for as long as the
// object lives; an extension the prefix already has gets its program back afterwards.
class ViewerAssociation {
 public:
  explicit ViewerAssociation(const std::string& viewer) {
    ok_ = Set(kProgId + std::string("\\shell\\open\\command"), "\"" + viewer + "\" \"%1\"");
    for (const char* extension : {".conf", ".ini"}) {
      Previous previous{extension, Get(extension)};
      ok_ = Set(extension, kProgId) && ok_;
      previous_.push_back(previous);
    }
  }
  ~ViewerAssociation() {
    for (const Previous& p : previous_) {
      if (p.value.empty())
        RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(p.extension).c_str());
      else
        Set(p.extension, p.value);
    }
    RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(kProgId).c_str());
  }
  bool Ok() const { return ok_; }

 private:
  static constexpr const char* kProgId = "TarnTestSettingsFile";
  struct Previous {
    std::string extension;
    std::string value;  // empty: the key was not there
  };
  static std::string Get(const std::string& key) {
    wchar_t value[256] = {};
    LONG size = sizeof value;
    if (RegQueryValueW(HKEY_CLASSES_ROOT, Wide(key).c_str(), value, &size) != ERROR_SUCCESS)
      return "";
    return Utf8(value);
  }
  static bool Set(const std::string& key, const std::string& value) {
    const std::wstring text = Wide(value);
    return RegSetValueW(HKEY_CLASSES_ROOT, Wide(key).c_str(), REG_SZ, text.c_str(),
                        static_cast<DWORD>(text.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  bool ok_ = false;
  std::vector<Previous> previous_;
};

struct SettingsFileCase {
  const char* name;
  unsigned command;
  std::optional<ServerId> server;  // whose button's popup has the item too
  const char* file;                // the one that opens
  const char* beside;              // another candidate that must not open, or nullptr
};

class SettingsFileTest : public PanelFormsTest,
                         public ::testing::WithParamInterface<SettingsFileCase> {};

// Greyed while the file is missing, and a command for it then opens nothing; once the file is
// there the item is enabled as the menu opens again, and opens exactly that file.
TEST_P(SettingsFileTest, GreyedWhileMissingThenOpensItsFile) {
  const SettingsFileCase& c = GetParam();
  constexpr const char* kViewer = "viewer\\viewer.exe";
  bundle_.PlaceStandin(kViewer);
  bundle_.SetStandinOptions(kViewer, {"exit=0"});
  ViewerAssociation association(bundle_.Path(kViewer));
  ASSERT_TRUE(association.Ok());
  StartPanel("[Misc]\r\nShowBalloon=0\r\n");

  auto expectEnabled = [&](bool enabled, const char* when) {
    EXPECT_EQ(Main().TrayMenu().IsEnabled(c.command), enabled) << when << ": tray";
    if (c.server) {
      EXPECT_EQ(Main().ServerButtonMenu(*c.server).IsEnabled(c.command), enabled)
          << when << ": button";
    }
  };
  // As the item chosen from a menu arrives: the file is looked for first.
  SendMessageW(Main().Handle(), WM_COMMAND, c.command, 0);
  expectEnabled(false, "missing");

  if (c.beside) bundle_.WriteFile(c.beside, "x");
  bundle_.WriteFile(c.file, "x");
  SendMessageW(Main().Handle(), WM_COMMAND, c.command, 0);
  expectEnabled(true, "there");
  ASSERT_TRUE(WaitStarts(kViewer, 1)) << "the file did not open";
  const std::vector<StandinRecord> opened = Starts(kViewer);
  EXPECT_EQ(opened.size(), 1u) << "something opened while the file was missing";
  EXPECT_NE(opened[0].commandLine.find("\"" + bundle_.Path(c.file) + "\""), std::string::npos)
      << opened[0].commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    ::testing::Values(
        SettingsFileCase{"Apache", kCmdApacheSettingsFile, ServerId::Apache,
                         "apache\\conf\\httpd.conf", nullptr},
        SettingsFileCase{"MySql", kCmdMySqlSettingsFile, ServerId::MySql, "mysql\\my.ini",
                         nullptr},
        // Beside the executable, a *.conf before a *.ini.
        SettingsFileCase{"FtpServ", kCmdFtpServSettingsFile, ServerId::FtpServ,
                         "ftpserv\\SlimFTPd.conf", "ftpserv\\Access.ini"},
        SettingsFileCase{"PhpIni", kCmdPhpIni, std::nullopt, "php\\php.ini", nullptr}),
    [](const ::testing::TestParamInfo<SettingsFileCase>& info) {
      return std::string(info.param.name);
    });

// ---- start with Windows ----

const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// A value of a Run key; nothing when it is missing.
std::optional<std::string> RunKeyValue(HKEY root, const std::string& name) {
  wchar_t data[1024] = {};
  DWORD size = sizeof data;
  if (RegGetValueW(root, kRunKey, Wide(name).c_str(), RRF_RT_REG_SZ, nullptr, data, &size) !=
      ERROR_SUCCESS)
    return std::nullopt;
  return Utf8(data);
}

void SetRunValue(const std::string& name, const std::string& text) {
  const std::wstring data = Wide(text);
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, Wide(name).c_str(), REG_SZ, data.c_str(),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
}

// The bundle's value is gone before the test and after it, whatever the test left.
class RunValueCleanup {
 public:
  explicit RunValueCleanup(std::string name) : name_(std::move(name)) { Remove(); }
  ~RunValueCleanup() { Remove(); }

 private:
  void Remove() const {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, Wide(name_).c_str());
  }
  std::string name_;
};

// The path with the letter case of A to Z turned round: the same file to Windows.
std::string OtherLetterCase(std::string path) {
  for (char& c : path) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return path;
}

// The path by its 8.3 names, as a start through them spells it.
std::string ShortPath(const std::string& path) {
  wchar_t buffer[1024] = {};
  const DWORD length = GetShortPathNameW(Wide(path).c_str(), buffer, ARRAYSIZE(buffer));
  return length > 0 && length < ARRAYSIZE(buffer) ? Utf8(std::wstring_view(buffer, length))
                                                  : std::string();
}

enum class Before { Missing, ThisExe, ThisExeOtherCase, ThisExeShortName, MovedBundle };

struct StartCase {
  const char* name;
  Before before;
  bool shownChecked;
  bool click;          // the box is clicked before "ОК"
  bool writtenAfter;   // the value names this executable after "ОК"; else it is gone
};

class StartWithWindowsTest : public PanelFormsTest,
                             public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartWithWindowsTest, TheBoxShowsAndSetsTheUsersRunValueForThisExecutable) {
  const StartCase& c = GetParam();
  // Named as the instance is: "Tarnwick " and the hash of this executable's folder's final path.
  tarn::Win32Platform platform;
  const std::string instance =
      panel::InstanceName(panel::BundleFolder(platform, ExecutablePath()));
  const std::string name = "Tarnwick " + instance.substr(instance.find_last_of('.') + 1);
  ASSERT_EQ(name.size(), 9u + 16u) << name;
  const RunValueCleanup cleanup(name);
  const std::string exe = ExecutablePath();
  // Written as the executable's final path, whatever spelling started it.
  const std::optional<std::string> final = platform.FinalPathName(exe);
  ASSERT_TRUE(final.has_value());
  const std::string quoted = "\"" + DosPathOfFinalName(*final) + "\"";
  switch (c.before) {
    case Before::Missing: break;
    case Before::ThisExe: ASSERT_NO_FATAL_FAILURE(SetRunValue(name, quoted)); break;
    case Before::ThisExeOtherCase:
      ASSERT_NO_FATAL_FAILURE(SetRunValue(name, OtherLetterCase(quoted)));
      break;
    case Before::ThisExeShortName: {
      const std::string shortPath = ShortPath(exe);
      ASSERT_NE(shortPath, "");
      ASSERT_FALSE(SamePath(shortPath, exe)) << "no 8.3 name differs from " << exe;
      ASSERT_NO_FATAL_FAILURE(SetRunValue(name, "\"" + shortPath + "\""));
      break;
    }
    case Before::MovedBundle:
      ASSERT_NO_FATAL_FAILURE(SetRunValue(name, "\"C:\\Elsewhere\\tarnpanel.exe\""));
      break;
  }
  StartPanel();

  fConfig->Show();
  HWND box = ChildWithText(fConfig->Handle(), L"Button", "Запускать при входе в Windows");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED, c.shownChecked);
  if (c.click) SendMessageW(box, BM_CLICK, 0, 0);
  HWND ok = ChildWithText(fConfig->Handle(), L"Button", "ОК");
  ASSERT_NE(ok, nullptr);
  SendMessageW(ok, BM_CLICK, 0, 0);
  fConfig->Hide();

  if (c.writtenAfter)
    EXPECT_EQ(RunKeyValue(HKEY_CURRENT_USER, name), quoted);
  else
    EXPECT_EQ(RunKeyValue(HKEY_CURRENT_USER, name), std::nullopt);
  EXPECT_EQ(RunKeyValue(HKEY_LOCAL_MACHINE, name), std::nullopt) << "written for every user";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartWithWindowsTest,
    ::testing::Values(StartCase{"WrittenWhenChecked", Before::Missing, false, true, true},
                      StartCase{"LeftOutWhileUnchecked", Before::Missing, false, false, false},
                      StartCase{"RemovedWhenUnchecked", Before::ThisExe, true, true, false},
                      StartCase{"ThisExeInAnyLetterCaseStays", Before::ThisExeOtherCase, true,
                                false, true},
                      StartCase{"RewrittenForAMovedBundle", Before::MovedBundle, false, true,
                                true},
                      // As an earlier panel started through short names wrote it: shown
                      // checked, and "ОК" writes the final path.
                      StartCase{"ThisExeByItsShortNameIsRewrittenByItsFinalPath",
                                Before::ThisExeShortName, true, false, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// This process's HKEY_CURRENT_USER turned to a key that has been deleted: the system refuses
// every key opened or made under it, as it would refuse a write to a locked-down profile.
class RefusedUserKey {
 public:
  RefusedUserKey() {
    const wchar_t* const path = L"Software\\TarnwickTests\\Gone";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_,
                        nullptr) != ERROR_SUCCESS)
      return;
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TarnwickTests");
    active_ = RegOverridePredefKey(HKEY_CURRENT_USER, key_) == ERROR_SUCCESS;
  }
  ~RefusedUserKey() {
    if (active_) RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    if (key_) RegCloseKey(key_);
  }
  bool Active() const { return active_; }

 private:
  HKEY key_ = nullptr;
  bool active_ = false;
};

TEST_F(PanelFormsTest, RefusedRunValueIsReportedAndTheDialogStaysOpen) {
  tarn::Win32Platform platform;
  const std::string instance =
      panel::InstanceName(panel::BundleFolder(platform, ExecutablePath()));
  const RunValueCleanup cleanup("Tarnwick " + instance.substr(instance.find_last_of('.') + 1));
  StartPanel();
  HWND dialog = fConfig->Handle();
  HWND box = ChildWithText(dialog, L"Button", "Запускать при входе в Windows");
  HWND ok = ChildWithText(dialog, L"Button", "ОК");
  HWND cancel = ChildWithText(dialog, L"Button", "Отмена");
  ASSERT_TRUE(box && ok && cancel);
  RefusedUserKey refused;
  ASSERT_TRUE(refused.Active());

  // The user's hand, from a thread of its own while the dialog runs: check the box, "ОК", read
  // and answer the error, look whether the dialog is still there, then "Отмена".
  const DWORD uiThread = GetCurrentThreadId();
  SeenBox seen;
  bool openAfterTheError = false;
  std::thread user([&] {
    for (int waited = 0; !IsWindowVisible(dialog) && waited < 10000; waited += 20) Sleep(20);
    PostMessageW(box, BM_CLICK, 0, 0);
    PostMessageW(ok, BM_CLICK, 0, 0);
    HWND error = nullptr;
    for (int waited = 0; !error && waited < 10000; waited += 20) {
      EnumThreadWindows(uiThread, FindBox, reinterpret_cast<LPARAM>(&error));
      if (!error) Sleep(20);
    }
    if (error) {
      seen.seen = true;
      EnumChildWindows(error, ReadBoxChild, reinterpret_cast<LPARAM>(&seen));
      PostMessageW(error, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(error, IDOK)));
      for (int waited = 0; IsWindow(error) && waited < 10000; waited += 20) Sleep(20);
    }
    openAfterTheError = IsWindowVisible(dialog) != FALSE;
    PostMessageW(cancel, BM_CLICK, 0, 0);
  });
  const int result = fConfig->ShowModal();
  user.join();

  ASSERT_TRUE(seen.seen) << "the refusal was not reported";
  EXPECT_EQ(seen.text, "Не удалось изменить запуск панели при входе в Windows.");
  EXPECT_TRUE(openAfterTheError);
  EXPECT_EQ(result, ui::mrCancel) << "the dialog ended as if all was written";
}

// ---- the shell commands ----

TEST_F(PanelFormsTest, HomeFolderCommandGetsTheBundleForEveryPercentOneFromTrayAndToolbar) {
  bundle_.PlaceStandin("tools\\home.exe");
  StartPanel("[Tools]\r\nHomeFolderCommand=%1tools\\home.exe %1 x%1y\r\n");
  const std::string dir = bundle_.Dir();
  const std::string expected = dir + "tools\\home.exe " + dir + " x" + dir + "y";

  ASSERT_TRUE(Main().TrayMenu().Dispatch(kCmdFolderVhosts));
  ASSERT_TRUE(WaitStarts("tools\\home.exe", 1));
  EXPECT_EQ(Starts("tools\\home.exe")[0].commandLine, expected);

  HWND button = ChildWithText(fToolbar->Handle(), L"Button", "Открыть папку виртуальных хостов");
  ASSERT_NE(button, nullptr);
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitStarts("tools\\home.exe", 2)) << "the toolbar's button ran nothing";
  EXPECT_EQ(Starts("tools\\home.exe")[1].commandLine, expected);
}

TEST_F(PanelFormsTest, MySqlClientCommandRunsAsWrittenFromTrayAndButton) {
  constexpr const char* kClient = "mysql\\bin\\mysql.exe";
  bundle_.PlaceStandin(kClient);
  StartByHand(kMySqlExe);
  StartPanel("[Misc]\r\nShowBalloon=0\r\n");

  ASSERT_TRUE(Main().TrayMenu().Dispatch(kCmdMySqlClient));
  ASSERT_TRUE(WaitStarts(kClient, 1));
  EXPECT_EQ(Starts(kClient)[0].commandLine, "mysql\\bin\\mysql.exe -u root");
  EXPECT_EQ(Starts(kClient)[0].workDir, bundle_.Dir()) << "relative to the bundle";

  HWND button = ChildWithText(Main().Handle(), L"Button", "MySQL Client");
  ASSERT_NE(button, nullptr);
  SendMessageW(button, BM_CLICK, 0, 0);
  ASSERT_TRUE(WaitStarts(kClient, 2)) << "the button ran nothing";
  EXPECT_EQ(Starts(kClient)[1].commandLine, "mysql\\bin\\mysql.exe -u root");
}

// ---- saved positions ----

// Where a saved coordinate ends up along one axis of the work area.
enum class Lands { AsSaved, AtStart, AtEnd };

struct PlaceCase {
  const char* name;
  int left, top;
  Lands x, y;
};

class SavedPlaceTest : public PanelFormsTest, public ::testing::WithParamInterface<PlaceCase> {};

void ExpectPlaced(HWND window, const PlaceCase& c, const RECT& work, const char* which) {
  RECT r = {};
  GetWindowRect(window, &r);
  const int width = r.right - r.left, height = r.bottom - r.top;
  auto expected = [](Lands lands, int saved, LONG start, LONG end, int size) {
    return lands == Lands::AsSaved ? saved : lands == Lands::AtStart ? start : end - size;
  };
  EXPECT_EQ(r.left, expected(c.x, c.left, work.left, work.right, width)) << which;
  EXPECT_EQ(r.top, expected(c.y, c.top, work.top, work.bottom, height)) << which;
}

// A place some monitor still shows is kept, even when most of the window lies outside; one that
// no monitor shows is moved into the nearest monitor's work area, size kept.
TEST_P(SavedPlaceTest, MainWindowAndToolbarStayReachable) {
  const PlaceCase& c = GetParam();
  const std::string left = std::to_string(c.left), top = std::to_string(c.top);
  StartPanel("[MainWindow]\r\nLeft=" + left + "\r\nTop=" + top + "\r\n[Toolbar]\r\nHidden=1\r\nLeft=" +
             left + "\r\nTop=" + top + "\r\n");
  RECT work = {};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  ExpectPlaced(Main().Handle(), c, work, "main window");
  ExpectPlaced(fToolbar->Handle(), c, work, "toolbar");
  RECT toolbar = {};
  GetWindowRect(fToolbar->Handle(), &toolbar);
  EXPECT_EQ(toolbar.right - toolbar.left, 218);
  EXPECT_EQ(toolbar.bottom - toolbar.top, 41);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedPlaceTest,
    ::testing::Values(PlaceCase{"Visible", 123, 77, Lands::AsSaved, Lands::AsSaved},
                      PlaceCase{"PartlyLeftOfTheScreen", -150, 40, Lands::AsSaved, Lands::AsSaved},
                      PlaceCase{"PartlyBelowTheScreen", 60, 700, Lands::AsSaved, Lands::AsSaved},
                      PlaceCase{"FarRight", 5000, 100, Lands::AtEnd, Lands::AsSaved},
                      PlaceCase{"FarBelow", 100, 5000, Lands::AsSaved, Lands::AtEnd},
                      PlaceCase{"FarAboveLeft", -3000, -3000, Lands::AtStart, Lands::AtStart},
                      PlaceCase{"FarBelowRight", 3000, 2500, Lands::AtEnd, Lands::AtEnd}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// ---- one panel per bundle: the name it holds ----

TEST(InstanceName, OneNamePerBundleFolderWhateverItsLetterCase) {
  const std::string name = InstanceName("C:\\Tarnwick\\");
  EXPECT_EQ(name.rfind("Local\\", 0), 0u) << name;
  EXPECT_EQ(name.find('\\', 6), std::string::npos) << "a backslash after the namespace: " << name;
  EXPECT_EQ(InstanceName("c:\\tARNWICK\\"), name);
  EXPECT_NE(InstanceName("C:\\Tarnwick2\\"), name);
  EXPECT_NE(InstanceName("D:\\Tarnwick\\"), name);
  // Only A..Z fold, as everywhere the panel compares paths.
  EXPECT_NE(InstanceName("C:\\Сервер\\"), InstanceName("C:\\сервер\\"));
}

// A folder reached by another spelling of its path (its 8.3 name, other letter case) is the same
// bundle; a file that cannot be opened leaves the folder as spelt.
TEST(BundleFolder, OneNameWhateverPathTheBundleIsReachedBy) {
  TempBundle bundle("bundle with a long name");
  bundle.WriteFile("tarnpanel.exe", "");
  Win32Platform platform;
  const std::string spelt = bundle.Path("tarnpanel.exe");
  const std::string name = InstanceName(BundleFolder(platform, spelt));

  wchar_t shortPath[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(Wide(spelt).c_str(), shortPath, MAX_PATH), 0u);
  const std::string shortForm = Utf8(shortPath);
  EXPECT_FALSE(SamePath(ExtractFileDir(shortForm), bundle.Dir())) << "no other spelling: "
                                                                   << shortForm;
  std::wstring upper = Wide(spelt);
  CharUpperW(upper.data());
  for (const std::string& path : {shortForm, Utf8(upper)})
    EXPECT_EQ(InstanceName(BundleFolder(platform, path)), name) << path;

  EXPECT_EQ(BundleFolder(platform, "C:\\No such bundle\\tarnpanel.exe"), "C:\\No such bundle\\");
  EXPECT_EQ(BundleFolder(platform, ""), "");
}

// ---- one panel per bundle: reaching the running one ----

// The current user's SID and an object's security, as text; bound by name like the panel's own
// calls, so that the test links nothing more.
class SecurityText {
 public:
  SecurityText() : advapi_("advapi32.dll") {}

  std::string UserSid() const {
    const auto openToken = advapi_.Bind<BOOL(WINAPI*)(HANDLE, DWORD, PHANDLE)>("OpenProcessToken");
    const auto information =
        advapi_.Bind<BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD, PDWORD)>(
            "GetTokenInformation");
    const auto sidText = advapi_.Bind<BOOL(WINAPI*)(PSID, LPWSTR*)>("ConvertSidToStringSidW");
    HANDLE raw = nullptr;
    if (!openToken || !information || !sidText || !openToken(GetCurrentProcess(), TOKEN_QUERY, &raw))
      return "";
    UniqueHandle token(raw);
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    if (!information(token.Get(), TokenUser, user.data(), DWORD(user.size()), &size)) return "";
    LPWSTR text = nullptr;
    if (!sidText(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) return "";
    const std::string result = Utf8(text);
    LocalFree(text);
    return result;
  }

  // The DACL of an object, as SDDL.
  std::string Dacl(HANDLE object) const {
    const auto get = advapi_.Bind<BOOL(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR,
                                                DWORD, LPDWORD)>("GetKernelObjectSecurity");
    const auto toText = advapi_.Bind<BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, DWORD, SECURITY_INFORMATION,
                                                   LPWSTR*, PULONG)>(
        "ConvertSecurityDescriptorToStringSecurityDescriptorW");
    if (!get || !toText) return "";
    std::vector<unsigned char> descriptor(1024);
    DWORD size = 0;
    if (!get(object, DACL_SECURITY_INFORMATION, descriptor.data(), DWORD(descriptor.size()), &size))
      return "";
    LPWSTR text = nullptr;
    if (!toText(descriptor.data(), 1, DACL_SECURITY_INFORMATION, &text, nullptr)) return "";
    const std::string result = Utf8(text);
    LocalFree(text);
    return result;
  }

  // A descriptor made from SDDL text; freed with LocalFree.
  PSECURITY_DESCRIPTOR Descriptor(const wchar_t* sddl) const {
    const auto convert = advapi_.Bind<BOOL(WINAPI*)(LPCWSTR, DWORD, PSECURITY_DESCRIPTOR*, PULONG)>(
        "ConvertStringSecurityDescriptorToSecurityDescriptorW");
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!convert || !convert(sddl, 1, &descriptor, nullptr)) return nullptr;
    return descriptor;
  }

 private:
  SystemLibrary advapi_;
};

// The running panel's window comes forward for a later start, through a message it lets in from
// below; its announcement admits the user alone, for reading; its tray icon hears Explorer's
// restart from below too.
TEST_F(PanelFormsTest, LaterStartBringsTheAnnouncedWindowForwardAcrossIntegrityLevels) {
  StartPanel("[Misc]\r\nShowBalloon=0\r\n");
  EXPECT_TRUE(Main().Tray().HearsExplorerRestart());
  SingleInstance first(bundle_.Dir());
  ASSERT_TRUE(first.First());
  first.Announce(Main().Handle());
  EXPECT_TRUE(first.ActivationAllowed()) << "the activation message is filtered from below";
  ASSERT_FALSE(IsWindowVisible(Main().Handle()));

  SingleInstance later(bundle_.Dir());
  EXPECT_FALSE(later.First());
  EXPECT_EQ(later.ActivateFirst(TfAbout::kClassName), Activation::NoWindow)
      << "a window of another class was taken for the panel's";
  EXPECT_EQ(later.ActivateFirst(TfMain::kClassName), Activation::Activated);
  EXPECT_TRUE(WaitUntil(
      [] {
        ui::Application::Current()->ProcessMessages();
        return IsWindowVisible(fMain->Handle()) != FALSE;
      },
      5000))
      << "the main window did not come forward";

  const SecurityText security;
  const std::string sid = security.UserSid();
  ASSERT_FALSE(sid.empty());
  UniqueHandle block(OpenFileMappingW(READ_CONTROL | FILE_MAP_READ, FALSE,
                                      Wide(InstanceName(bundle_.Dir()) + ".Window").c_str()));
  ASSERT_TRUE(block) << "the announcement cannot be opened for reading";
  const std::string dacl = security.Dacl(block.Get());
  EXPECT_EQ(dacl.rfind("D:P(A;;", 0), 0u) << dacl;
  EXPECT_EQ(dacl.size() - dacl.rfind(";;;" + sid + ")"), sid.size() + 4) << dacl;
  EXPECT_EQ(dacl.find(")("), std::string::npos) << "more than the user's entry: " << dacl;
}

struct UnreachableCase {
  const char* name;
  const wchar_t* blockSecurity;  // nullptr: no announcement at all
  Activation expected;
  const char* text;
};

class UnreachablePanelTest : public PanelFormsTest,
                             public ::testing::WithParamInterface<UnreachableCase> {};

// A panel holds the name but cannot be reached: the later start says so instead of ending
// without a word.
TEST_P(UnreachablePanelTest, LaterStartSaysThePanelRuns) {
  const UnreachableCase& c = GetParam();
  const std::string name = InstanceName(bundle_.Dir());
  UniqueHandle mutex(CreateMutexW(nullptr, FALSE, Wide(name).c_str()));
  ASSERT_TRUE(mutex);
  UniqueHandle block;
  if (c.blockSecurity) {
    const SecurityText security;
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, security.Descriptor(c.blockSecurity),
                                      FALSE};
    ASSERT_NE(attributes.lpSecurityDescriptor, nullptr);
    block.Reset(CreateFileMappingW(INVALID_HANDLE_VALUE, &attributes, PAGE_READWRITE, 0, 8,
                                   Wide(name + ".Window").c_str()));
    LocalFree(attributes.lpSecurityDescriptor);
    ASSERT_TRUE(block);
  }
  SingleInstance later(bundle_.Dir());
  ASSERT_FALSE(later.First());
  const Activation activation = later.ActivateFirst(TfMain::kClassName);
  EXPECT_EQ(activation, c.expected);
  BoxAnswerer answerer(IDOK);
  ShowAlreadyRunning(activation);
  const SeenBox& box = answerer.Wait();
  ASSERT_TRUE(box.seen) << "no box";
  EXPECT_EQ(box.title, "Tarnwick");
  EXPECT_EQ(box.text, c.text);
  EXPECT_TRUE(box.ok && !box.yes && !box.no);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachablePanelTest,
    ::testing::Values(
        UnreachableCase{"NotAnnouncedYet", nullptr, Activation::NoWindow,
                        "Панель управления Tarnwick из этой папки уже запущена."},
        UnreachableCase{"ItsAnnouncementIsDenied", L"D:P", Activation::Refused,
                        "Панель управления Tarnwick из этой папки уже запущена от имени "
                        "администратора."}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace tarn::test
