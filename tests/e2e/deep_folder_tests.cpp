// A bundle in a folder deeper than MAX_PATH (260 characters): the panel starts its servers, sees
// them running and stops them, and ravelto relocates it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "core/wide_win32.h"
#include "panel/commands.h"
#include "support/driver.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

TEST(DeepFolderTest, ServersRunAndStopAndRaveltoRelocates) {
  PanelRun run(std::string(230, 'd'));
  ASSERT_GT(run.Bundle().Dir().size(), 260u);
  // Started with the panel and stopped at its exit: a server it did not see running would be
  // left alone at the exit.
  run.WriteConfig("[Misc]\r\nShowBalloon=0\r\nAutoStart=1\r\nCloseQuery=0\r\nAutoStop=1\r\n");
  run.Start();
  ASSERT_NE(run.Main(), nullptr) << "the main window never appeared";
  ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  std::vector<uint32_t> pids;
  for (const char* exe : {kApacheExe, kMySqlExe, kFtpServExe}) {
    ASSERT_TRUE(WaitUntil([&] { return run.Bundle().Records("start", exe).size() == 1u; }, 10000))
        << exe;
    pids.push_back(run.Bundle().Records("start", exe).front().pid);
  }
  run.Command(panel::kCmdExit);
  ASSERT_TRUE(run.Program().WaitForExit(30000));
  for (uint32_t pid : pids) EXPECT_FALSE(ProcessAlive(pid)) << pid;
  EXPECT_EQ(run.Bundle().Records("clean-exit", kApacheExe).size(), 1u);
  EXPECT_EQ(run.Bundle().Records("clean-exit", kMySqlExe).size(), 1u);

  TempBundle& bundle = run.Bundle();
  const std::string exe = bundle.Path("ravelto.exe");
  ASSERT_TRUE(CopyFileW(Wide(BinDir() + "ravelto.exe").c_str(), Wide(exe).c_str(), FALSE));
  bundle.WriteFile("apache\\conf\\httpd.conf",
                   "ServerRoot \"C:/old/tw\"\r\nDocumentRoot \"C:/old/tw/htdocs\"\r\n");
  bundle.WriteFile("php\\php.ini", "[PHP]\r\n");
  bundle.WriteFile("mysql\\my.ini", "[mysqld]\r\n");
  {
    RunningProgram ravelto(exe, "-a", bundle.Dir());
    MessageBoxInfo box = WaitForMessageBox(ravelto.Pid(), 15000);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.text, "Настройка конфигурационных файлов завершена.");
    ASSERT_TRUE(Answer(box, IDOK));
    EXPECT_TRUE(ravelto.WaitForExit(15000)) << "ravelto did not end";
  }
  const std::string& dir = bundle.Dir();
  const std::string forward = ReplaceAll(dir.substr(0, dir.size() - 1), "\\", "/");
  EXPECT_NE(bundle.ReadFile("apache\\conf\\httpd.conf").find("DocumentRoot \"" + forward + "/htdocs\""),
            std::string::npos)
      << bundle.ReadFile("apache\\conf\\httpd.conf");
  EXPECT_EQ(bundle.ReadFile("apache\\conf\\httpd.conf.bak"),
            "ServerRoot \"C:/old/tw\"\r\nDocumentRoot \"C:/old/tw/htdocs\"\r\n");
}

}  // namespace
}  // namespace tarn::test
