// The panel on a Windows whose code page for other programs is not Russian, and in a bundle
// folder whose name no code page holds. OtherCodePage runs in a Wine started with the locale
// en_US (ANSI code page 1252; CMake registers it so), UnicodeFolder in the common one (1251).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/wide_win32.h"
#include "panel/commands.h"
#include "support/driver.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

constexpr const char* kViewerExe = "tools\\viewer.exe";

std::vector<std::string> TextsOf(HWND window) {
  std::vector<std::string> texts;
  for (HWND child : ChildrenOf(window)) texts.push_back(GetText(child));
  return texts;
}

// Each expected text is the whole text of one of the window's controls.
void ExpectTexts(HWND window, const std::vector<std::string>& expected, const char* what) {
  const std::vector<std::string> texts = TextsOf(window);
  for (const std::string& text : expected)
    EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end())
        << what << ": no control reads \"" << text << "\"";
}

void Screenshot(const std::string& name) {
  if (const char* dir = std::getenv("TARN_SCREENSHOT_DIR")) {
    Sleep(1000);  // lets the windows finish painting; nothing is asserted on the picture
    SaveScreenshot(std::string(dir) + "\\" + name + ".bmp");
  }
}

class PanelUnicodeTest : public ::testing::Test {
 protected:
  explicit PanelUnicodeTest(const std::string& folder) : run_(folder) {}

  HWND Window(const char* className) { return run_.Window(className); }
  HWND Open(unsigned command, const char* className) { return run_.Open(command, className); }
  // Whether the main window shows that status word for all three servers within the time.
  bool AllServersShow(const char* word, int timeoutMs) {
    return WaitUntil(
        [&] {
          const auto texts = TextsOf(run_.Main());
          return std::count(texts.begin(), texts.end(), word) == 3;
        },
        timeoutMs);
  }
  // Runs the wizard for a host; the text of the box that answers.
  std::string CreateHost(const std::string& name) {
    HWND wizard = Open(panel::kCmdNewHost, PanelRun::kNewHostClass);
    if (!wizard) return "(no wizard)";
    SendMessageW(FindChild(wizard, "Edit", nullptr), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(Wide(name).c_str()));
    ClickAsync(FindChild(wizard, "Button", "Создать"));
    const MessageBoxInfo box = WaitForMessageBox(run_.Pid(), 10000);
    if (!box.hwnd) return "(no box)";
    EXPECT_EQ(box.title, "Tarnwick");
    Answer(box, IDOK);
    return box.text;
  }

  PanelRun run_;
};

// ---- another language for non-Unicode programs ----

class OtherCodePage : public PanelUnicodeTest {
 protected:
  OtherCodePage() : PanelUnicodeTest("cp1252") {}
};

TEST_F(OtherCodePage, EveryWindowBoxAndTheBalloonReadsInRussian) {
  ASSERT_EQ(GetACP(), 1252u) << "this test runs in a Wine with the locale en_US";
  run_.WriteConfig("[Misc]\r\nShowBalloon=1\r\nCloseQuery=0\r\n");
  run_.Start();
  // Found by its exact title.
  ASSERT_NE(run_.Main(), nullptr) << "no main window titled " << PanelRun::kMainCaption;
  ASSERT_TRUE(run_.WaitShown());
  ASSERT_TRUE(run_.WaitAnswering());

  // The start-up balloon is the tray's tooltip: the state of every server.
  const std::string balloon = WaitForBalloonText("Apache:", 10000);
  EXPECT_FALSE(balloon.empty());
  EXPECT_NE(balloon.find("Apache: отключен"), std::string::npos) << balloon;
  EXPECT_NE(balloon.find("MySQL: отключен"), std::string::npos) << balloon;

  ExpectTexts(run_.Main(), {"Запуск", "отключен", "Выход"}, "main window");
  Screenshot("main-window-cp1252");

  HWND toolbar = Window(PanelRun::kToolbarClass);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(GetText(toolbar), "Панель инструментов");
  ExpectTexts(toolbar,
              {"Запустить все", "Остановить все", "Перезапустить все",
               "Открыть папку виртуальных хостов", "Открыть http://localhost", "Закрыть панель"},
              "toolbar");

  // The tray menu's items cannot be read from another process under Wine, which keeps menus
  // in each process's own memory: the panel's forms tests read them in this code page.

  HWND settings = Open(panel::kCmdConfig, PanelRun::kConfigClass);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(GetText(settings), "Настройки");
  ExpectTexts(settings,
              {"ОК", "Отмена", "Основные настройки", "Не открывать главное окно при запуске",
               "Запрос перед выходом из программы",
               "Отображать состояние серверов при запуске"},
              "settings");
  ASSERT_TRUE(Click(FindChild(settings, "Button", "Отмена")));

  HWND about = Open(panel::kCmdAbout, PanelRun::kAboutClass);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(GetText(about), "О программе");
  ExpectTexts(about, {"Команда Tarnwick", "Контакты", "Сайт:"}, "about");
  PostClose(about);
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(about); }, 10000));

  HWND wizard = Open(panel::kCmdNewHost, PanelRun::kNewHostClass);
  ASSERT_NE(wizard, nullptr);
  EXPECT_EQ(GetText(wizard), "Мастер создания виртуальных хостов");
  ExpectTexts(wizard, {"Создать", "Отмена", "Открыть папку после создания",
                       "Название хоста (например, mywebsite.ru):"},
              "wizard");
  ASSERT_TRUE(Click(FindChild(wizard, "Button", "Отмена")));
  ASSERT_TRUE(WaitUntil([&] { return !IsVisible(wizard); }, 10000));

  // A message box: the wizard's answer, with its title.
  run_.Bundle().WriteFile("vhosts\\.keep", "");
  EXPECT_EQ(CreateHost("cp1252.local"), "Виртуальный хост cp1252.local создан!");
}

// ---- a folder no code page holds ----

constexpr const char* kUnicodeName = "開発 ə 🚀";

class UnicodeFolder : public PanelUnicodeTest {
 protected:
  UnicodeFolder() : PanelUnicodeTest(kUnicodeName) {}
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0, end; start < text.size(); start = end + 2) {
    end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

// config.ini as an older panel wrote it on a Russian Windows: code page 1251.
std::string Cp1251Config() {
  return "[Misc]\r\nAutoStart=1\r\nShowBalloon=0\r\nCloseQuery=0\r\n"
         "; \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8 \xEF\xE0\xED\xE5\xEB\xE8\r\n"  // "; Настройки панели"
         "[Tools]\r\nMySQLClientCommand=\xD1\xE5\xF0\xE2\xE5\xF0\\mysql.exe\r\n";  // "Сервер\mysql.exe"
}

TEST_F(UnicodeFolder, ConfigIsReadServersRunAndStopTheWizardWorksAndPositionsComeBack) {
  ASSERT_NE(run_.Bundle().Dir().find(kUnicodeName), std::string::npos);
  const std::string config = Cp1251Config();
  run_.WriteConfig(config);
  run_.Start();
  ASSERT_NE(run_.Main(), nullptr);
  ASSERT_TRUE(run_.WaitShown());

  // AutoStart was read: the three stand-ins run from inside the folder, found as running.
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe}) {
    // Each stand-in logs its start once it runs, which the launch does not wait for.
    ASSERT_TRUE(WaitUntil([&] { return run_.Bundle().Records("start", exe).size() == 1u; },
                          10000))
        << exe;
    const auto starts = run_.Bundle().Records("start", exe);
    ASSERT_EQ(starts.size(), 1u) << exe;
    EXPECT_EQ(starts[0].exe, run_.Bundle().Path(exe));
  }
  ASSERT_TRUE(AllServersShow("работает", 20000)) << "the servers are not shown running";
  ASSERT_TRUE(run_.WaitIdle());

  run_.Command(panel::kCmdStopAll);
  for (const char* exe : {kApacheExe, kMySqlExe})
    EXPECT_TRUE(WaitUntil([&] { return !run_.Bundle().Records("clean-exit", exe).empty(); },
                          30000))
        << exe << " was not stopped cleanly";
  ASSERT_TRUE(AllServersShow("отключен", 30000)) << "the servers are not shown stopped";
  ASSERT_TRUE(run_.WaitIdle());

  run_.Bundle().WriteFile("vhosts\\.keep", "");
  EXPECT_EQ(CreateHost("site.local"), "Виртуальный хост site.local создан!");
  EXPECT_TRUE(run_.Bundle().Exists("vhosts\\site.local\\www"));

  // Moved, then ended: the position is written, and the next start puts the window there.
  ShowWindow(run_.Main(), SW_SHOWNORMAL);
  ASSERT_TRUE(SetWindowPos(run_.Main(), nullptr, 137, 91, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(run_.WaitAnswering());
  run_.Command(panel::kCmdExit);
  ASSERT_TRUE(run_.Program().WaitForExit(30000)) << "the panel did not end";
  const std::string written = run_.ReadConfig();
  EXPECT_NE(written.find("[MainWindow]\r\nLeft=137\r\nTop=91\r\n"), std::string::npos)
      << written;
  // Every line it had before is still there, in order and byte for byte, its cp1251 values
  // included: the file stays in the code page it was written in.
  const std::vector<std::string> before = Lines(config), after = Lines(written);
  auto at = after.begin();
  for (const std::string& line : before) {
    at = std::find(at, after.end(), line);
    ASSERT_NE(at, after.end()) << "line lost or changed: " << line << "\n" << written;
  }

  run_.Start();
  ASSERT_NE(run_.Main(), nullptr);
  ASSERT_TRUE(run_.WaitShown());
  RECT r{};
  GetWindowRect(run_.Main(), &r);
  EXPECT_EQ(r.left, 137);
  EXPECT_EQ(r.top, 91);
}

// A UTF-8 config.ini (with its byte-order mark) naming a folder no code page holds.
TEST_F(UnicodeFolder, Utf8ConfigIsReadAndKeptUtf8) {
  run_.Bundle().PlaceStandin(kViewerExe);
  run_.Bundle().SetStandinOptions(kViewerExe, {"exit=0"});
  const std::string command =
      "HomeFolderCommand=\"%1tools\\viewer.exe\" \"%1vhosts\\" + std::string(kUnicodeName) + "\"";
  const std::string config = std::string("\xEF\xBB\xBF") +
                             "[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n[Tools]\r\n" + command +
                             "\r\n";
  run_.WriteConfig(config);
  run_.Start();
  ASSERT_NE(run_.Main(), nullptr);
  ASSERT_TRUE(run_.WaitShown());
  ASSERT_TRUE(run_.WaitAnswering());

  run_.Command(panel::kCmdFolderVhosts);
  const std::string expected = "\"" + run_.Bundle().Path(kViewerExe) + "\" \"" +
                               run_.Bundle().Path("vhosts\\") + kUnicodeName + "\"";
  ASSERT_TRUE(WaitUntil([&] { return !run_.Bundle().Records("start", kViewerExe).empty(); },
                        10000))
      << "the command did not run";
  EXPECT_EQ(run_.Bundle().Records("start", kViewerExe)[0].commandLine, expected);

  // A write (the settings' "ОК") keeps the file UTF-8, its mark and the command's line.
  HWND settings = Open(panel::kCmdConfig, PanelRun::kConfigClass);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(Click(FindChild(settings, "Button", "ОК")));
  const std::string written = run_.ReadConfig();
  EXPECT_EQ(written.rfind("\xEF\xBB\xBF[Misc]\r\n", 0), 0u) << written;
  EXPECT_NE(written.find("\r\n" + command + "\r\n"), std::string::npos) << written;
}

// ---- config.ini as Notepad saves it: UTF-8 without a mark ----

class NotepadConfig : public PanelUnicodeTest {
 protected:
  NotepadConfig() : PanelUnicodeTest("notepad-config") {}
};

TEST_F(NotepadConfig, Utf8WithoutMarkStartsTheServerItNamesAndStaysUnmarked) {
  constexpr const char* kCyrillicApache = "Сервер\\httpd.exe";
  run_.Bundle().PlaceStandin(kCyrillicApache);
  const std::string files = std::string("[Files]\r\nApacheExe=") + kCyrillicApache + "\r\n";
  run_.WriteConfig("[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n" + files);
  run_.Start();
  ASSERT_NE(run_.Main(), nullptr);
  ASSERT_TRUE(run_.WaitShown());
  ASSERT_TRUE(run_.WaitIdle());

  run_.Command(panel::kCmdApacheStart);
  ASSERT_TRUE(WaitUntil(
      [&] { return !run_.Bundle().Records("start", kCyrillicApache).empty(); }, 10000))
      << "the server config.ini names was not started";
  EXPECT_EQ(run_.Bundle().Records("start", kCyrillicApache)[0].exe,
            run_.Bundle().Path(kCyrillicApache));
  EXPECT_TRUE(run_.Bundle().Records("start", kApacheExe).empty());
  ASSERT_TRUE(run_.WaitIdle());

  // A write (the settings' "ОК") leaves it UTF-8 without a mark, the server's line as it was.
  HWND settings = Open(panel::kCmdConfig, PanelRun::kConfigClass);
  ASSERT_NE(settings, nullptr);
  ASSERT_TRUE(Click(FindChild(settings, "Button", "ОК")));
  const std::string written = run_.ReadConfig();
  EXPECT_EQ(written.rfind("[Misc]\r\n", 0), 0u) << written;
  EXPECT_NE(written.find(files), std::string::npos) << written;
}

}  // namespace
}  // namespace tarn::test
