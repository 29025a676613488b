// ravelto -a in a bundle whose folder has blanks, brackets and "#" in its name, moved from a
// folder without a drive: folders move and are written so that Apache reads them whole, while
// the same text as a URL path stays.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/text.h"
#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/test_env.h"

namespace {

using namespace tarn::test;

constexpr char kCompleted[] = "Настройка конфигурационных файлов завершена.";
constexpr int kWaitMs = 15000;

TEST(RaveltoValuesTest, FoldersMoveQuotedWhereNeededAndUrlPathsStay) {
  TempBundle bundle("John Smith (x86) #1");
  const std::string exe = bundle.Path("ravelto.exe");
  ASSERT_TRUE(CopyFileW(tarn::Wide(BinDir() + "ravelto.exe").c_str(), tarn::Wide(exe).c_str(), FALSE));
  bundle.WriteFile("apache\\conf\\httpd.conf",
                   "ServerRoot \"/www\"\r\nDocumentRoot /www/htdocs\r\n<Directory /www/htdocs>\r\n"
                   "</Directory>\r\nAlias /www/ \"/www/htdocs/\"\r\nRewriteBase /www\r\n"
                   "<Location /www>\r\n</Location>\r\nRedirect /www http://localhost/www/\r\n");
  bundle.WriteFile("php\\php.ini", "[PHP]\r\n");
  bundle.WriteFile("mysql\\my.ini", "[mysqld]\r\n");
  {
    RunningProgram program(exe, "-a", bundle.Dir());
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.text, kCompleted);
    ASSERT_TRUE(Answer(box, IDOK));
    EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
  }
  const std::string& dir = bundle.Dir();
  const std::string unix = tarn::ReplaceAll(dir.substr(2, dir.size() - 3), "\\", "/");
  EXPECT_EQ(bundle.ReadFile("apache\\conf\\httpd.conf"),
            "ServerRoot \"" + unix + "\"\r\nDocumentRoot \"" + unix + "/htdocs\"\r\n<Directory \"" +
                unix + "/htdocs\">\r\n</Directory>\r\nAlias /www/ \"" + unix + "/htdocs/\"\r\n"
                "RewriteBase /www\r\n<Location /www>\r\n</Location>\r\n"
                "Redirect /www http://localhost/www/\r\n");
}

}  // namespace
