// The logs window as the user meets it: opened from the tray menu while Apache writes its log,
// its lines copied with Ctrl+A and Ctrl+C (time, source and text), and newer lines a few
// seconds later.
#include <windows.h>

#include <gtest/gtest.h>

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

const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n";
const char* const kLogsClass = "TTarnpanelLogs";

void PacedKey(WORD key) {
  PressKey(key);
  Sleep(100);  // paces the keys for the menu's loop; nothing is asserted on time
}

// Ctrl and a letter, through the system's input.
void PressCtrl(WORD key) {
  INPUT input[4]{};
  for (INPUT& i : input) i.type = INPUT_KEYBOARD;
  input[0].ki.wVk = VK_CONTROL;
  input[1].ki.wVk = key;
  input[2].ki.wVk = key;
  input[2].ki.dwFlags = KEYEVENTF_KEYUP;
  input[3].ki.wVk = VK_CONTROL;
  input[3].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(4, input, sizeof input[0]);
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = Utf8(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t begin = 0;
  for (size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2)
    lines.push_back(text.substr(begin, end - begin));
  return lines;
}

// The highest "standin line N" among the copied lines of Apache; 0 when there is none.
unsigned long NewestApacheLine(const std::string& copied) {
  unsigned long newest = 0;
  for (const std::string& line : LinesOf(copied)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || line.compare(tab, 8, "\tApache\t") != 0) continue;
    const size_t at = line.find("standin line ");
    if (at == std::string::npos) continue;
    const unsigned long n = std::strtoul(line.c_str() + at + 13, nullptr, 10);
    if (n > newest) newest = n;
  }
  return newest;
}

// Selects every line and copies it; the clipboard's text once the copy has come.
std::string CopyAll() {
  EmptyTheClipboard();
  PressCtrl('A');
  PressCtrl('C');
  std::string text;
  WaitUntil([&] { return !(text = ClipboardText()).empty(); }, 5000);
  return text;
}

void Screenshot(const std::string& name) {
  if (const char* dir = std::getenv("TARN_SCREENSHOT_DIR")) {
    Sleep(1000);  // lets the windows finish painting; nothing is asserted on the picture
    SaveScreenshot(std::string(dir) + "\\" + name + ".bmp");
  }
}

TEST(LogsWindow, TrayItemShowsApachesLiveLinesAndThePanelsOwnForCopying) {
  PanelRun run("logs");
  run.Bundle().WriteFile("apache\\logs\\error.log", "[error] before this run\r\n");
  run.Bundle().SetStandinOptions(kApacheExe,
                                 {"log-file=apache\\logs\\error.log", "log-every=500"});
  run.WriteConfig(kQuiet);
  run.Start();
  ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  run.Command(panel::kCmdApacheStart);
  ASSERT_TRUE(WaitUntil([&] { return !run.Bundle().Records("start", kApacheExe).empty(); },
                        10000));
  // Answering once the start has ended (WaitIdle finds the buttons by their 96-dpi places, and
  // this test also runs at 144 dpi for its picture).
  ASSERT_TRUE(run.WaitAnswering());

  // The real tray menu: "Журналы", the eighth item, right after "Управление".
  run.TrayMouse(WM_RBUTTONUP);
  HWND menu = OpenMenuOf(run.Pid(), 5000);
  ASSERT_NE(menu, nullptr) << "the tray menu did not open";
  for (int i = 0; i < 8; ++i) PacedKey(VK_DOWN);
  PacedKey(VK_RETURN);
  ASSERT_TRUE(WaitForWindowGone(menu, 5000));
  HWND logs = FindWindowOf(run.Pid(), kLogsClass, nullptr, 5000);
  ASSERT_NE(logs, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return IsVisible(logs); }, 5000)) << "the logs window did not show";
  EXPECT_EQ(GetText(logs), "Журналы — Tarnwick");
  ASSERT_NE(FindChild(logs, "SysListView32", nullptr), nullptr);
  Screenshot("logs_window");

  const std::string first = CopyAll();
  const unsigned long firstNewest = NewestApacheLine(first);
  EXPECT_GT(firstNewest, 0u) << first;
  bool panelStartedApache = false;
  for (const std::string& line : LinesOf(first)) {
    // time TAB source TAB text
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_NE(line.find('\t', tab + 1), std::string::npos) << line;
    if (line.find("\tПанель\t") != std::string::npos &&
        line.find("Apache запущен") != std::string::npos)
      panelStartedApache = true;
  }
  EXPECT_TRUE(panelStartedApache) << first;
  EXPECT_NE(first.find("\tApache\t[error] before this run\r\n"), std::string::npos) << first;

  // Apache writes on; the window follows without being asked.
  Sleep(3000);
  const std::string second = CopyAll();
  EXPECT_GT(NewestApacheLine(second), firstNewest) << second;
}

}  // namespace
}  // namespace tarn::test
