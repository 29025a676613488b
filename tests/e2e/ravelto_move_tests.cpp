// ravelto in a bundle that was moved: every path of the previous folder takes the new one in
// its own spelling, the window lists the changes before the apply, "-a" logs them and each
// changed file keeps its previous content; php.ini's overrides at the end of PHP's own sample.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>

#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "core/text.h"
#include "support/driver.h"
#include "support/mapped_drive.h"
#include "support/test_env.h"

namespace {

using namespace tarn::test;

constexpr char kCaption[] = "Автонастройка Tarnwick";
constexpr char kCompleted[] = "Настройка конфигурационных файлов завершена.";
constexpr int kWaitMs = 15000;

constexpr char kHttpdConf[] = "ServerRoot \"C:/old/tw\"\r\nInclude conf/extra/httpd-vhosts.conf\r\n";
constexpr char kVhosts[] =
    "<VirtualHost *:80>\n"
    "    DocumentRoot \"C:/old/tw/vhosts/site1/www\"\n"
    "    <Directory \"C:/old/tw/vhosts/site1/www\">\n"
    "    </Directory>\n"
    "    ErrorLog \"C:/old/tw2/logs/x.log\"\n"
    "</VirtualHost>\n";
constexpr char kPhpIni[] =
    "[PHP]\r\n"
    "extension_dir = \"C:\\old\\tw\\php\\ext\"\r\n"
    "include_path = \".;C:\\old\\tw\\php\\pear\"\r\n";
constexpr char kMyIni[] = "[mysqld]\r\ndatadir = C:\\\\old\\\\tw\\\\mysql\\\\data\r\n";

class RaveltoMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = bundle_.Path("ravelto.exe");
    ASSERT_TRUE(CopyFileW(tarn::Wide(BinDir() + "ravelto.exe").c_str(), tarn::Wide(exe_).c_str(),
                          FALSE));
    root_ = bundle_.Dir().substr(0, bundle_.Dir().size() - 1);
    unix_ = tarn::ReplaceAll(root_.substr(2), "\\", "/");
  }

  void ApplyUnattended() {
    RunningProgram program(exe_, "-a", bundle_.Dir());
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.text, kCompleted);
    ASSERT_TRUE(Answer(box, IDOK));
    EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
  }

  TempBundle bundle_{"moved"};
  std::string exe_;
  std::string root_;  // the bundle's folder, single backslashes
  std::string unix_;  // the same without its drive, with slashes
};

TEST_F(RaveltoMoveTest, EveryOccurrenceOfThePreviousFolderTakesTheNewInItsOwnSpelling) {
  const struct {
    const char* file;
    const char* bytes;
  } files[] = {{"apache\\conf\\httpd.conf", kHttpdConf},
               {"conf\\extra\\httpd-vhosts.conf", kVhosts},
               {"php\\php.ini", kPhpIni},
               {"mysql\\my.ini", kMyIni}};
  for (const auto& f : files) bundle_.WriteFile(f.file, f.bytes);

  // The window lists every change before anything is written.
  std::string shown;
  {
    RunningProgram program(exe_, "", bundle_.Dir());
    HWND window = FindWindowOf(program.Pid(), nullptr, kCaption, kWaitMs);
    ASSERT_NE(window, nullptr) << "the window did not open";
    HWND apply = FindChild(window, "Button", "Применить");
    HWND list = GetNextDlgTabItem(window, apply, FALSE);
    ASSERT_NE(GetWindowLongPtrW(list, GWL_STYLE) & ES_MULTILINE, 0);
    shown = GetText(list);
    PostClose(window);
    EXPECT_TRUE(program.WaitForExit(kWaitMs));
  }
  for (const auto& f : files) EXPECT_EQ(bundle_.ReadFile(f.file), f.bytes) << f.file;
  EXPECT_NE(shown.find("conf\\extra\\httpd-vhosts.conf, строка 2:     DocumentRoot "
                       "\"C:/old/tw/vhosts/site1/www\" → "),
            std::string::npos)
      << shown;

  ApplyUnattended();
  const std::string forward = tarn::ReplaceAll(root_, "\\", "/");
  const std::string doubled = tarn::ReplaceAll(root_, "\\", "\\\\");
  EXPECT_EQ(bundle_.ReadFile("conf\\extra\\httpd-vhosts.conf"),
            tarn::ReplaceAll(kVhosts, "C:/old/tw/", forward + "/"));
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf"),
            "ServerRoot \"" + unix_ + "\"\r\nInclude conf/extra/httpd-vhosts.conf\r\n");
  EXPECT_EQ(bundle_.ReadFile("php\\php.ini"),
            "[PHP]\r\nextension_dir = \"" + root_ + "\\php\\ext\"\r\ninclude_path = \".;" + root_ +
                "\\php\\pear\"\r\nupload_tmp_dir=\"" + unix_ + "/temp/files\"\r\n\r\n[session]\r\n"
                "session.save_path=\"" + unix_ + "/temp/sessions\"\r\n");
  EXPECT_EQ(bundle_.ReadFile("mysql\\my.ini"),
            "[mysqld]\r\ndatadir = " + doubled + "\\\\mysql\\\\data\r\nbasedir=" + unix_ +
                "/mysql\r\ntmpdir=" + unix_ + "/temp/mysql\r\nsocket=" + unix_ +
                "/temp/mysql.sock\r\n\r\n[client]\r\nsocket=" + unix_ + "/temp/mysql.sock\r\n");
  for (const auto& f : files)
    EXPECT_EQ(bundle_.ReadFile(std::string(f.file) + ".bak"), f.bytes) << f.file;
  // The log holds the list the window showed, under the time and both folders.
  const std::string log = bundle_.ReadFile("ravelto.log");
  EXPECT_EQ(log.rfind("=== ", 0), 0u) << log;
  EXPECT_NE(log.find("  C:/old/tw → " + root_ + "\r\n" + shown), std::string::npos) << log;
}

TEST_F(RaveltoMoveTest, PhpSampleOverridesAtItsEndTakeTheNewPathAndAHostSectionKeepsItsOwn) {
  const std::string sample = FileBytes("Z:\\usr\\lib\\php\\8.2\\php.ini-development");
  if (sample.empty()) GTEST_SKIP() << "no php.ini-development of PHP 8.2";
  const std::string host = "[HOST=dev.local]\nupload_tmp_dir = \"C:\\hosted\\files\"\n";
  // The other two files, with no folder of the bundle in them.
  bundle_.WriteFile("mysql\\my.ini", "[mysqld]\r\n");
  bundle_.WriteFile("apache\\conf\\httpd.conf", "Listen 80\r\n");
  bundle_.WriteFile("php\\php.ini", sample +
                                        "upload_tmp_dir = \"C:\\old\\tw\\temp\\files\"\n"
                                        "session.save_path = \"C:\\old\\tw\\temp\\sessions\"\n" +
                                        host);
  ApplyUnattended();
  // Only the two overrides change: the sample's own entries of both keys are comments.
  const std::string ini = bundle_.Path("php\\php.ini");
  EXPECT_EQ(bundle_.ReadFile("php\\php.ini"),
            sample + "upload_tmp_dir = \"" + unix_ + "/temp/files\"\nsession.save_path = \"" +
                unix_ + "/temp/sessions\"\n" + host);

  // PHP itself reads the file: Wine runs the Unix program, whose end is seen by its output.
  const std::string out = bundle_.Path("php.out");
  bundle_.WriteFile("read.sh", "php -n -c '" + UnixName(ini) +
                                   "' -r 'echo ini_get(\"upload_tmp_dir\"), \"|\", "
                                   "ini_get(\"session.save_path\");' > '" +
                                   UnixName(out) + ".part' 2>&1; mv '" + UnixName(out) +
                                   ".part' '" + UnixName(out) + "'\n");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Wine splits the command line as Windows does: double quotes, not single ones.
  std::wstring line = tarn::Wide("sh \"" + UnixName(bundle_.Path("read.sh")) + "\"");
  ASSERT_TRUE(CreateProcessW(L"Z:\\bin\\sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  tarn::UniqueHandle thread(pi.hThread), process(pi.hProcess);
  ASSERT_TRUE(WaitUntil([&] { return bundle_.Exists("php.out"); }, kWaitMs)) << "php gave nothing";
  EXPECT_EQ(bundle_.ReadFile("php.out"), unix_ + "/temp/files|" + unix_ + "/temp/sessions");
}

// Files an Include reaches through a Define of any name move with the bundle too.
TEST_F(RaveltoMoveTest, FilesIncludedThroughAnyDefineAreRelocated) {
  const char* const site = "<VirtualHost *:80>\r\n  DocumentRoot \"C:/old/tw/vhosts/site/www\"\r\n"
                           "</VirtualHost>\r\n";
  bundle_.WriteFile("apache\\conf\\httpd.conf",
                    "ServerRoot \"C:/old/tw\"\r\nDefine VHOSTS \"C:/old/tw/vhosts\"\r\n"
                    "IncludeOptional \"${VHOSTS}/*.conf\"\r\n");
  bundle_.WriteFile("vhosts\\site.conf", site);
  bundle_.WriteFile("mysql\\my.ini", "[mysqld]\r\n");
  bundle_.WriteFile("php\\php.ini", "[PHP]\r\n");
  ApplyUnattended();
  const std::string forward = tarn::ReplaceAll(root_, "\\", "/");
  EXPECT_EQ(bundle_.ReadFile("vhosts\\site.conf"), tarn::ReplaceAll(site, "C:/old/tw", forward));
  EXPECT_EQ(bundle_.ReadFile("vhosts\\site.conf.bak"), site);
  EXPECT_NE(bundle_.ReadFile("apache\\conf\\httpd.conf").find("Define VHOSTS \"" + forward + "/vhosts\""),
            std::string::npos);
}

// A run of the log up to the copies it lists after its changes.
std::string ChangesOf(std::string log) {
  const size_t copies = log.find(", резервная копия: ");
  if (copies != std::string::npos) log.resize(log.rfind("\r\n", copies) + 2);
  return log;
}

// The same socket line in several my.ini groups: each line written is logged once, as changed,
// by its number, and none as added.
TEST_F(RaveltoMoveTest, TheLogNamesEachChangedLineOfMyIniOnceByItsNumber) {
  bundle_.WriteFile("mysql\\my.ini",
                    "[client]\nsocket=/tmp/mysql.sock\n[mysqld]\nbasedir=/b\ntmpdir=/t\n"
                    "socket=/tmp/mysql.sock\n[mysql]\nsocket=/tmp/mysql.sock\n");
  bundle_.WriteFile("php\\php.ini",
                    "[PHP]\r\nupload_tmp_dir=/u\r\n[Session]\r\nsession.save_path=/s\r\n");
  bundle_.WriteFile("apache\\conf\\httpd.conf", "Listen 80\r\n");
  ApplyUnattended();
  const std::string log = ChangesOf(bundle_.ReadFile("ravelto.log"));
  const std::string my = "mysql\\my.ini, строка ";
  const size_t at = log.find(my);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(at),
            my + "2: socket=/tmp/mysql.sock → socket=" + unix_ + "/temp/mysql.sock\r\n" +
                my + "4: basedir=/b → basedir=" + unix_ + "/mysql\r\n" +
                my + "5: tmpdir=/t → tmpdir=" + unix_ + "/temp/mysql\r\n" +
                my + "6: socket=/tmp/mysql.sock → socket=" + unix_ + "/temp/mysql.sock\r\n");
  EXPECT_EQ(log.find("(новая строка)"), std::string::npos) << log;
}

// An editor that saves "UTF-8 with BOM" leaves a mark Apache refuses: httpd.conf is written
// without it though nothing else in it changes, and the log says so; php.ini keeps its mark.
TEST_F(RaveltoMoveTest, AMarkedHttpdConfIsWrittenWithoutItsMarkAndTheLogSaysSo) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string httpd = "# Apache\r\nServerRoot \"" + unix_ + "\"\r\nListen 80\r\n";
  bundle_.WriteFile("apache\\conf\\httpd.conf", mark + httpd);
  bundle_.WriteFile("php\\php.ini", mark + "[PHP]\r\n");
  bundle_.WriteFile("mysql\\my.ini", "[mysqld]\r\n");
  ApplyUnattended();
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf"), httpd);
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf.bak"), mark + httpd);
  EXPECT_EQ(bundle_.ReadFile("php\\php.ini").rfind(mark + "[PHP]\r\n", 0), 0u);
  const std::string log = ChangesOf(bundle_.ReadFile("ravelto.log"));
  const size_t at = log.find("apache\\conf\\httpd.conf, ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(at),
            "apache\\conf\\httpd.conf, строка 1: метка порядка байтов (BOM) удалена: с ней Apache "
            "не запускается\r\n");
}

// --- every file or none, and the user's copies --------------------------------------------------

// Every file and folder under dir by its path relative to it, with its bytes ("<folder>" for a
// folder).
void CollectFiles(const std::string& dir, const std::string& relative,
                  std::map<std::string, std::string>& files) {
  WIN32_FIND_DATAW found;
  const tarn::FindHandle search(FindFirstFileW(tarn::Wide(dir + relative + "*").c_str(), &found));
  if (!search) return;
  do {
    const std::string name = tarn::Utf8(found.cFileName);
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files[relative + name] = "<folder>";
      CollectFiles(dir, relative + name + "\\", files);
    } else {
      files[relative + name] = FileBytes(dir + relative + name);
    }
  } while (FindNextFileW(search.Get(), &found));
}

class RaveltoMoveAllOrNothingTest : public RaveltoMoveTest {
 protected:
  void WriteMovedBundle() {
    bundle_.WriteFile("apache\\conf\\httpd.conf", kHttpdConf);
    bundle_.WriteFile("conf\\extra\\httpd-vhosts.conf", kVhosts);
    bundle_.WriteFile("php\\php.ini", kPhpIni);
    bundle_.WriteFile("mysql\\my.ini", kMyIni);
    // The user's own copy, made before the move.
    bundle_.WriteFile("apache\\conf\\httpd.conf.bak", kUsersCopy);
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    CollectFiles(bundle_.Dir(), "", files);
    return files;
  }
  // "-a" to its completion, with the log written by the time the box shows.
  void Completes() {
    RunningProgram program(exe_, "-a", bundle_.Dir());
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.text, kCompleted);
    EXPECT_TRUE(bundle_.Exists("ravelto.log")) << "no log while the completion box shows";
    ASSERT_TRUE(Answer(box, IDOK));
    ASSERT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
    EXPECT_EQ(program.ExitCode(), 0u);
  }

  static constexpr char kUsersCopy[] = "# my own copy\r\nServerRoot \"C:/older\"\r\n";
};

// httpd.conf, the only record of the previous folder, must not be written while a file it
// includes cannot be: the next run would find nothing to move.
TEST_F(RaveltoMoveAllOrNothingTest, AReadOnlyIncludedFileChangesNothingAndASecondRunCompletes) {
  WriteMovedBundle();
  const std::string vhosts = bundle_.Path("conf\\extra\\httpd-vhosts.conf");
  ASSERT_TRUE(SetFileAttributesW(tarn::Wide(vhosts).c_str(), FILE_ATTRIBUTE_READONLY));
  const std::map<std::string, std::string> before = Files();
  {
    RunningProgram program(exe_, "-a", bundle_.Dir());
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.title, "Ravelto");
    const std::string prefix = "Cannot create file \"" + vhosts + "\". ";
    const std::string suffix = ". Ни один файл не изменён.";
    EXPECT_EQ(box.text.compare(0, prefix.size(), prefix), 0) << box.text;
    ASSERT_GT(box.text.size(), prefix.size() + suffix.size()) << box.text;
    EXPECT_EQ(box.text.substr(box.text.size() - suffix.size()), suffix) << box.text;
    ASSERT_TRUE(Answer(box, IDOK));
    // The window opens on the changes still to make; the exit code tells the caller.
    HWND window = FindWindowOf(program.Pid(), nullptr, kCaption, kWaitMs);
    ASSERT_NE(window, nullptr) << "the window did not open after the failure";
    PostClose(window);
    ASSERT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
    EXPECT_EQ(program.ExitCode(), 2u);
  }
  EXPECT_EQ(Files(), before);

  ASSERT_TRUE(SetFileAttributesW(tarn::Wide(vhosts).c_str(), FILE_ATTRIBUTE_NORMAL));
  Completes();
  const std::string forward = tarn::ReplaceAll(root_, "\\", "/");
  EXPECT_EQ(bundle_.ReadFile("conf\\extra\\httpd-vhosts.conf"),
            tarn::ReplaceAll(kVhosts, "C:/old/tw/", forward + "/"));
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf"),
            "ServerRoot \"" + unix_ + "\"\r\nInclude conf/extra/httpd-vhosts.conf\r\n");
}

TEST_F(RaveltoMoveAllOrNothingTest, TheUsersBakStaysAndTheCopyTakesTheNextNameTheListAndLogGive) {
  WriteMovedBundle();
  const std::string line =
      "apache\\conf\\httpd.conf, резервная копия: apache\\conf\\httpd.conf.1.bak\r\n";
  {
    RunningProgram program(exe_, "", bundle_.Dir());
    HWND window = FindWindowOf(program.Pid(), nullptr, kCaption, kWaitMs);
    ASSERT_NE(window, nullptr) << "the window did not open";
    HWND apply = FindChild(window, "Button", "Применить");
    const std::string shown = GetText(GetNextDlgTabItem(window, apply, FALSE));
    EXPECT_NE(shown.find(line), std::string::npos) << shown;
    PostClose(window);
    EXPECT_TRUE(program.WaitForExit(kWaitMs));
  }
  Completes();
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf.bak"), kUsersCopy);
  EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf.1.bak"), kHttpdConf);
  EXPECT_EQ(bundle_.ReadFile("conf\\extra\\httpd-vhosts.conf.bak"), kVhosts);
  const std::string log = bundle_.ReadFile("ravelto.log");
  EXPECT_NE(log.find(line), std::string::npos) << log;
}

}  // namespace
