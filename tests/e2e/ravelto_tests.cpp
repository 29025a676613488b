// ravelto driven from outside in a bundle of its own: the unattended run, the window, the
// reports of missing and unwritable files, and the Windows path style.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ansi.h"
#include "core/project.h"
#include "core/wide_win32.h"
#include "support/driver.h"
#include "support/mapped_drive.h"
#include "support/test_env.h"

namespace {

using namespace tarn::test;

// The main window is looked up by this caption alone, with no class name, so a changed title shows
// up in these tests as a window that never opened.
constexpr char kCaption[] = "Автонастройка Tarnwick";
constexpr char kCompleted[] = "Настройка конфигурационных файлов завершена.";
// Timeout of one wait, not of a whole test: a run that answers three boxes and then waits for the
// exit may take it four times over.
constexpr int kWaitMs = 15000;

// Both path keys point under C:\old, in two sections. The encoding test quotes these two lines
// whole in its replacements, so a change of spacing or quotes here has to be made there too. The
// text is plain ASCII, so its bytes are the same in UTF-8 and in code page 1251.
constexpr char kPhpIni[] =
    "[PHP]\r\n"
    ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n"
    "; Tarnwick's PHP settings   ;\r\n"
    ";;;;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n"
    "engine = On\r\n"
    "short_open_tag = Off\r\n"
    "upload_tmp_dir = \"C:\\old\\temp\\files\"\r\n"
    "memory_limit = 128M\r\n"
    "\r\n"
    "[Session]\r\n"
    "session.save_handler = files\r\n"
    "session.save_path = \"C:\\old\\temp\\sessions\"\r\n"
    "session.use_cookies = 1\r\n";

// The same socket line stands in [client] and in [mysqld], and both must change. A value written
// to one group only would fail ExpectValues, which reads the key from each section.
constexpr char kMyIni[] =
    "# MySQL of the bundle\r\n"
    "[client]\r\n"
    "port=3306\r\n"
    "socket=/old/temp/mysql.sock\r\n"
    "\r\n"
    "[mysqld]\r\n"
    "port=3306\r\n"
    "socket=/old/temp/mysql.sock\r\n"
    "basedir=/old/mysql\r\n"
    "tmpdir=/old/temp/mysql\r\n"
    "key_buffer_size=16M\r\n";

// Indented, commented-out, lower-case, tabbed with a comment, LF-only and without a final break.
constexpr char kHttpdConf[] =
    "# Apache of the bundle\r\n"
    "#\r\n"
    "# ServerRoot \"C:/Apache\"\r\n"
    "  ServerRoot \"C:/old/apache\"\r\n"
    "Listen 80\n"
    "serverroot \"/lower\"\r\n"
    "\tServerRoot \"/old\" # where Apache lives\r\n"
    "DocumentRoot \"/old/home/localhost/www\"";

// Builds a new string instead of editing in place, so the inserted text is not scanned again. That
// matters when the replacement contains the character replaced: doubling turns C:\a into C:\\a and
// stops there.
std::string ReplaceEvery(std::string text, char from, const std::string& to) {
  std::string out;
  for (char c : text) {
    if (c == from) {
      out += to;
    } else {
      out += c;
    }
  }
  return out;
}

// Every line keeps its break; the last ServerRoot named the previous folder, "/old", whose
// DocumentRoot moves with the bundle, drive-relative as it was.
std::string ExpectedHttpdConf(const std::string& serverRoot, const std::string& unixBase) {
  // Both capitalised ServerRoot lines are written anew, losing the indent, the tab and the
  // trailing remark, while the commented and the lower-case ones stay byte for byte. The LF after
  // Listen 80 and the missing final break must survive as well. DocumentRoot takes unixBase even
  // when serverRoot has a drive letter.
  return "# Apache of the bundle\r\n"
         "#\r\n"
         "# ServerRoot \"C:/Apache\"\r\n"
         "ServerRoot \"" + serverRoot + "\"\r\n"
         "Listen 80\n"
         "serverroot \"/lower\"\r\n"
         "ServerRoot \"" + serverRoot + "\"\r\n"
         "DocumentRoot \"" + unixBase + "/home/localhost/www\"";
}

// What Windows' own profile reader takes for a value (quotes stripped, nothing unescaped).
std::string ProfileValue(const std::string& file, const char* section, const char* key) {
  wchar_t buffer[2048] = {};
  // The default text sets a missing key or section apart from one with an empty value, so a failed
  // comparison tells which of the two happened.
  DWORD n = GetPrivateProfileStringW(tarn::Wide(section).c_str(), tarn::Wide(key).c_str(),
                                     L"<missing>", buffer, 2048, tarn::Wide(file).c_str());
  // The call returns the number of characters copied without the terminator, so the view covers
  // just the value and not the rest of the buffer.
  return tarn::Utf8(std::wstring_view(buffer, n));
}

// Files by their UTF-8 names through the wide functions, for folders such as "Сервер" or "開発"
// whatever the ANSI code page can name (written here, the shared support being another's).

bool MakeFolders(const std::string& path) {
  // The search starts at index 3 to step over the root, as in C:\. For C:\a\b\f.ini it creates
  // C:\a and then C:\a\b, outermost first because CreateDirectoryW makes one level at a time; the
  // part after the last backslash is taken as the file name and not created.
  for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
    const std::wstring folder = tarn::Wide(path.substr(0, at));
    // A folder that already exists is the normal case for the outer levels, so only other errors
    // stop the loop.
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return false;
  }
  return true;
}

// The last argument lets the copy replace a file already there; FALSE means do not fail if it
// exists.
bool CopyInto(const std::string& from, const std::string& to) {
  return MakeFolders(to) && CopyFileW(tarn::Wide(from).c_str(), tarn::Wide(to).c_str(), FALSE);
}

// Writes the bytes as they are, with no translation of line breaks, replacing any previous
// content. The file is opened without sharing, so its handle has to be closed, as it is on return,
// before the tested program can open it.
bool WriteBytes(const std::string& path, const std::string& bytes) {
  if (!MakeFolders(path)) return false;
  tarn::UniqueHandle file(CreateFileW(tarn::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // A short write counts as a failure too, hence the comparison of the count with the size.
  return file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                           nullptr) &&
         written == bytes.size();
}

// Googletest makes a new fixture object for each test, so each one works in its own folder with
// its own copy of the program. The copy is needed because ravelto takes the base path from where
// it lies itself.
class RaveltoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = bundle_.Path("ravelto.exe");
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // program.
    ASSERT_TRUE(CopyFileW(tarn::Wide(BinDir() + "ravelto.exe").c_str(), tarn::Wide(exe_).c_str(),
                          FALSE))
        << "cannot copy ravelto.exe from " << BinDir();
    // The bundle's folder as both styles write it, worked out here from the folder's name.
    std::string dir = bundle_.Dir();
    std::string withoutSlash = dir.substr(0, dir.size() - 1);
    unixBase_ = ReplaceEvery(withoutSlash.substr(2), '\\', "/");
    windowsBase_ = withoutSlash;
  }

  // Runs even after a failed assertion. The program is stopped first so that it no longer uses the
  // files, and then the read-only attribute is cleared, since Windows refuses to delete a file
  // that has it. Results are ignored because some tests never create these files.
  void TearDown() override {
    if (program_) program_->Stop();
    for (const char* file : {"php\\php.ini", "mysql\\my.ini", "apache\\conf\\httpd.conf"}) {
      SetFileAttributesW(tarn::Wide(bundle_.Path(file)).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
  }

  void WriteAllThree() {
    bundle_.WriteFile("php\\php.ini", kPhpIni);
    bundle_.WriteFile("mysql\\my.ini", kMyIni);
    bundle_.WriteFile("apache\\conf\\httpd.conf", kHttpdConf);
  }

  // The reference stays valid until the next Start or the end of the fixture. A second call would
  // launch the new program before the old object is destroyed, because the assignment comes after
  // the construction.
  RunningProgram& Start(const std::string& arguments) {
    program_ = std::make_unique<RunningProgram>(exe_, arguments, bundle_.Dir());
    return *program_;
  }

  // Start must have been called before, as program_ is null until then.
  HWND WaitForWindow() {
    return FindWindowOf(program_->Pid(), nullptr, kCaption, kWaitMs);
  }

  // The ini values are read back through ProfileValue, so quotes and spacing around them are not
  // judged here; httpd.conf is compared byte for byte. Call it only after the completion box has
  // shown, when the files have been written.
  void ExpectValues(const std::string& slash, const std::string& separatorOfWindows,
                    const std::string& serverRoot) {
    // slash: the base directory as written; separatorOfWindows: "/" or "\\\\"; serverRoot: the
    // base as httpd.conf takes it.
    std::string php = bundle_.Path("php\\php.ini"), my = bundle_.Path("mysql\\my.ini");
    // The base must arrive already in the wanted style, since only the rest is converted here. In
    // the Windows style a base of C:\\x and "/temp/files" give C:\\x\\temp\\files, with the
    // doubled backslashes literally in the file.
    auto path = [&](const char* rest) {
      return slash + ReplaceEvery(rest, '/', separatorOfWindows);
    };
    EXPECT_EQ(ProfileValue(php, "PHP", "upload_tmp_dir"), path("/temp/files"));
    EXPECT_EQ(ProfileValue(php, "Session", "session.save_path"), path("/temp/sessions"));
    EXPECT_EQ(ProfileValue(my, "client", "socket"), path("/temp/mysql.sock"));
    EXPECT_EQ(ProfileValue(my, "mysqld", "basedir"), path("/mysql"));
    EXPECT_EQ(ProfileValue(my, "mysqld", "tmpdir"), path("/temp/mysql"));
    EXPECT_EQ(ProfileValue(my, "mysqld", "socket"), path("/temp/mysql.sock"));
    // What the apply does not touch stays.
    EXPECT_EQ(ProfileValue(php, "PHP", "memory_limit"), "128M");
    EXPECT_EQ(ProfileValue(php, "Session", "session.use_cookies"), "1");
    EXPECT_EQ(ProfileValue(my, "mysqld", "key_buffer_size"), "16M");
    // Comments are invisible to the profile reader, so this one is looked for in the raw text. Its
    // apostrophe and closing semicolon would show a rewrite that took it for a quoted value.
    EXPECT_NE(bundle_.ReadFile("php\\php.ini").find("; Tarnwick's PHP settings   ;"),
              std::string::npos);
    EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf"), ExpectedHttpdConf(serverRoot, unixBase_));
  }

  // Compares whole files, so even a rewrite that only altered spacing or line breaks would be
  // noticed.
  void ExpectUntouched() {
    EXPECT_EQ(bundle_.ReadFile("php\\php.ini"), kPhpIni);
    EXPECT_EQ(bundle_.ReadFile("mysql\\my.ini"), kMyIni);
    EXPECT_EQ(bundle_.ReadFile("apache\\conf\\httpd.conf"), kHttpdConf);
  }

  // Declared before program_ and so destroyed after it: the folder outlives the process that runs
  // from it.
  TempBundle bundle_{"ravelto"};
  std::string exe_;
  std::string unixBase_;
  std::string windowsBase_;  // single backslashes
  // Null until Start, which is how TearDown knows whether there is a process to stop.
  std::unique_ptr<RunningProgram> program_;
};

TEST_F(RaveltoTest, UnattendedRunShowsOnlyTheCompletionAndEnds) {
  WriteAllThree();
  RunningProgram& program = Start("-a");
  MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
  ASSERT_NE(box.hwnd, nullptr) << "no box";
  EXPECT_EQ(box.title, "Информация");
  EXPECT_EQ(box.text, kCompleted);
  // Must be checked while the box is still unanswered, because the program ends after the answer.
  // The timeout of 0 makes it a single look, as no window is expected to come.
  EXPECT_EQ(FindWindowOf(program.Pid(), nullptr, kCaption, 0), nullptr)
      << "the window showed during an unattended run";
  ASSERT_TRUE(Answer(box, IDOK));
  EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
  EXPECT_EQ(program.ExitCode(), 0u);
  // With no style chosen, the unattended run writes the Unix one: no drive letter, and the same
  // base in httpd.conf as in the ini files.
  ExpectValues(unixBase_, "/", unixBase_);
}

struct InteractiveCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores
  // and must differ from case to case.
  const char* name;
  const char* arguments;
};

// WithParamInterface is added on its own because RaveltoTest is already a Test; deriving from
// TestWithParam as well would bring in a second Test base.
class RaveltoInteractiveTest : public RaveltoTest,
                               public ::testing::WithParamInterface<InteractiveCase> {};

TEST_P(RaveltoInteractiveTest, OtherArgumentsOpenTheWindowAndWriteNothing) {
  WriteAllThree();
  RunningProgram& program = Start(GetParam().arguments);
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr) << "the window did not open";
  // The wait also gives the program 1.5 seconds to do something wrong, so the check of the files
  // below has to come after it.
  EXPECT_TRUE(NoMessageBox(program.Pid(), 1500));
  EXPECT_TRUE(program.Running());
  ExpectUntouched();
  PostClose(window);
  EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "closing the window did not end the program";
}

// Only a lower-case "-a" as the first argument starts the unattended run. Each case misses that by
// one thing: no argument, the case, the prefix, the position, or an extra letter.
INSTANTIATE_TEST_SUITE_P(
    Arguments, RaveltoInteractiveTest,
    ::testing::Values(InteractiveCase{"None", ""}, InteractiveCase{"UpperCase", "-A"},
                      InteractiveCase{"Slash", "/a"},
                      InteractiveCase{"SecondArgument", "-x -a"},
                      InteractiveCase{"Longer", "-ab"}),
    [](const ::testing::TestParamInfo<InteractiveCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(RaveltoTest, WindowShowsItsControlsAtTheirPlaces) {
  WriteAllThree();
  Start("");
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  RECT client{};
  // A client rectangle starts at 0,0, so right and bottom are the width and the height.
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 401);
  EXPECT_EQ(client.bottom, 322);
  LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  // Neither a maximise box nor a sizing border may be there, which keeps the fixed positions below
  // valid for as long as the window is open.
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_APPWINDOW, 0);

  struct Expected {
    const char* windowClass;
    std::string text;
    RECT rect;  // left, top, right, bottom in the client area; right -1: sized to its text
  };
  // The order matters: entries 5 and 6, the two style buttons, are taken by index further down, so
  // a new entry has to go after them or move those indexes.
  const Expected controls[] = {
      {"Static",
       "Ravelto позволяет быстро за пару кликов настроить все компоненты Tarnwick. Основной "
       "задачей программы является настройка путей для возможности запуска серверов из любой "
       "директории. Ravelto должен находится в папке Tarnwick.",
       {8, 8, 393, 65}},
      {"Static", "Базовый путь (определяется относительно программы Ravelto):", {8, 127, -1, 140}},
      {"Static", tarn::kProjectHost, {297, 52, 393, 65}},
      {"Edit", unixBase_, {8, 146, 298, 167}},
      {"Button", " Тип отображения путей ", {8, 64, 393, 121}},
      {"Button", "Пути в стиле Unix (относительно любого диска Windows)", {-1, -1, -1, -1}},
      {"Button", "Пути в стиле Windows (с указанием буквы диска)", {-1, -1, -1, -1}},
      {"Button", "Применить", {304, 146, 393, 168}},
      {"Static", "Изменения в файлах настроек:", {8, 176, -1, 189}},
  };
  for (const Expected& c : controls) {
    // The control is found by class and text together, so a wrong text is reported as a missing
    // control.
    HWND control = FindChild(window, c.windowClass, c.text.c_str());
    ASSERT_NE(control, nullptr) << c.text;
    // A left edge of -1 marks a control that only has to exist; its place is not checked.
    if (c.rect.left < 0) continue;
    RECT r{};
    GetWindowRect(control, &r);
    // GetWindowRect answers in screen coordinates. A RECT is passed as two points, hence the 2, so
    // both corners are moved into the client area of the window.
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, c.rect.left) << c.text;
    EXPECT_EQ(r.top, c.rect.top) << c.text;
    // Labels sized to their text have a width that depends on the font, so their right edge is
    // left out.
    if (c.rect.right >= 0) {
      EXPECT_EQ(r.right, c.rect.right) << c.text;
    }
    EXPECT_EQ(r.bottom, c.rect.bottom) << c.text;
  }
  HWND unix = FindChild(window, "Button", controls[5].text.c_str());
  HWND windows = FindChild(window, "Button", controls[6].text.c_str());
  EXPECT_EQ(GetCheck(unix), BST_CHECKED);
  EXPECT_EQ(GetCheck(windows), BST_UNCHECKED);
  HWND edit = FindChild(window, "Edit", nullptr);
  EXPECT_NE(GetWindowLongPtrW(edit, GWL_STYLE) & ES_READONLY, 0);

  // Tab order, as the window reads: the link, the selected style, the edit box, the button, the
  // list of changes, and round again. The list is read-only, of several lines, under
  // everything else.
  HWND link = FindChild(window, "Static", tarn::kProjectHost);
  HWND apply = FindChild(window, "Button", "Применить");
  EXPECT_EQ(GetNextDlgTabItem(window, link, FALSE), unix);
  EXPECT_EQ(GetNextDlgTabItem(window, unix, FALSE), edit);
  EXPECT_EQ(GetNextDlgTabItem(window, edit, FALSE), apply);
  // The list of changes is reached as the next tab stop after the button, because its text varies
  // and its class is the same as that of the path box.
  HWND list = GetNextDlgTabItem(window, apply, FALSE);
  EXPECT_EQ(GetNextDlgTabItem(window, list, FALSE), link);
  // Comparing with the whole mask requires both styles; a test for non-zero would pass with just
  // one of them.
  EXPECT_EQ(GetWindowLongPtrW(list, GWL_STYLE) & (ES_MULTILINE | ES_READONLY),
            ES_MULTILINE | ES_READONLY);
  RECT listRect{};
  GetWindowRect(list, &listRect);
  MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&listRect), 2);
  // These edges leave a margin of 8 on each side and below: 401 - 393 and 322 - 314 are both 8.
  EXPECT_EQ(listRect.left, 8);
  EXPECT_EQ(listRect.top, 194);
  EXPECT_EQ(listRect.right, 393);
  EXPECT_EQ(listRect.bottom, 314);

  RECT outer{};
  GetWindowRect(window, &outer);
  // Centred on the primary screen. The tolerance of 1 covers the rounding when the space left over
  // is odd and is halved in integers.
  EXPECT_NEAR(outer.left, (GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2, 1);
  EXPECT_NEAR(outer.top, (GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2, 1);
}

// The bundle holds only the program. A missing file does not stop the run at the first box: each
// of the three is reported in turn, and the next box comes only after the previous one is
// answered.
TEST_F(RaveltoTest, AllFilesMissingGivesThreeBoxesInOrderAndNoCompletion) {
  RunningProgram& program = Start("-a");
  for (const char* file : {"php\\php.ini", "mysql\\my.ini", "apache\\conf\\httpd.conf"}) {
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box for " << file;
    EXPECT_EQ(box.title, "Ошибка");
    EXPECT_EQ(box.text, "Файл " + bundle_.Path(file) + " не найден.");
    ASSERT_TRUE(Answer(box, IDOK));
  }
  // No completion box: the program ends instead.
  EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "a box or the window kept the program running";
  // Reporting a missing file must not create it, as opening it for writing could.
  EXPECT_FALSE(bundle_.Exists("php\\php.ini"));
}

TEST_F(RaveltoTest, ReadOnlyPhpIniIsReportedAndTheWindowOpens) {
  WriteAllThree();
  std::string php = bundle_.Path("php\\php.ini");
  // TearDown clears this attribute again, also when the test fails half-way.
  ASSERT_TRUE(SetFileAttributesW(tarn::Wide(php).c_str(), FILE_ATTRIBUTE_READONLY));
  RunningProgram& program = Start("-a");
  MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
  ASSERT_NE(box.hwnd, nullptr);
  EXPECT_EQ(box.title, "Ravelto");
  EXPECT_EQ(box.text, "Unable to write to " + php + ". Ни один файл не изменён.");
  ASSERT_TRUE(Answer(box, IDOK));

  HWND window = WaitForWindow();
  EXPECT_NE(window, nullptr) << "the window did not open after the failure";
  EXPECT_TRUE(NoMessageBox(program.Pid(), 1000)) << "a completion box followed the failure";
  EXPECT_TRUE(program.Running());
  // my.ini and httpd.conf could have been written, yet they must be unchanged too: one file that
  // cannot be written holds back all three.
  ExpectUntouched();
}

TEST_F(RaveltoTest, WindowsStyleWritesDoubledBackslashes) {
  WriteAllThree();
  RunningProgram& program = Start("");
  HWND window = WaitForWindow();
  ASSERT_NE(window, nullptr);
  HWND windowsStyle = FindChild(window, "Button", "Пути в стиле Windows (с указанием буквы диска)");
  HWND edit = FindChild(window, "Edit", nullptr);
  HWND apply = FindChild(window, "Button", "Применить");
  ASSERT_TRUE(windowsStyle && edit && apply);
  EXPECT_EQ(GetText(edit), unixBase_);

  // The edit box is read right after this, so the click has to be finished by the time it returns.
  // Choosing a style changes only what is shown; the files wait for the button.
  ASSERT_TRUE(Click(windowsStyle));
  EXPECT_EQ(GetText(edit), windowsBase_);
  ExpectUntouched();

  // The button's handler puts up the modal completion box, so a click that waited for the handler
  // would not return until someone answered it, and this test is the one who answers.
  ClickAsync(apply);
  MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
  ASSERT_NE(box.hwnd, nullptr);
  EXPECT_EQ(box.title, "Информация");
  EXPECT_EQ(box.text, kCompleted);
  ASSERT_TRUE(Answer(box, IDOK));
  // httpd.conf takes the Windows path with slashes.
  ExpectValues(ReplaceEvery(windowsBase_, '\\', "\\\\"), "\\\\", ReplaceEvery(windowsBase_, '\\', "/"));
  EXPECT_TRUE(program.Running()) << "an interactive apply ended the program";
}

// --- a bundle reached through a drive letter ---------------------------------------------------

std::string ReadFixture(const std::string& name) {
  wchar_t source[MAX_PATH] = {};
  // The call returns 0 when the variable is not set, and the needed size when the buffer is too
  // small. Both give an empty prefix here, and the caller's check for empty fixtures then ends the
  // test.
  const DWORD n = GetEnvironmentVariableW(L"TARN_SRC", source, MAX_PATH);
  return FileBytes(tarn::Utf8(std::wstring_view(source, n < MAX_PATH ? n : 0)) +
                   "\\tests\\e2e\\fixtures\\" + name);
}

// The text with every whole line equal to from replaced by to; each from must occur.
std::string ReplaceLines(const std::string& text,
                         const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string out;
  // Records which changes found their line, for the check after the loop.
  std::vector<bool> used(changes.size());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    for (size_t i = 0; i < changes.size(); ++i) {
      // The first matching change wins and the result is not compared again, so a replacement may
      // itself equal another entry's original. One entry serves every line equal to it, as with
      // the two socket lines of my.ini.
      if (line == changes[i].first) {
        line = changes[i].second;
        used[i] = true;
        break;
      }
    }
    // The break is 2 characters for CRLF, 1 for a lone CR or LF and 0 at the end of the text, and
    // it is copied as it stands. In "a\r\nb" the first line ends at 1 and the next starts at 3;
    // the last ends at 4 and so does the loop.
    const size_t next =
        end + (text.compare(end, 2, "\r\n") == 0 ? 2 : end < text.size() ? 1 : 0);
    out += line + text.substr(end, next - end);
    start = next;
  }
  // Without this check a line that no longer exists in the text would be passed over, and the test
  // would expect it unchanged. EXPECT is used because ASSERT cannot return from a function that
  // has a value.
  for (size_t i = 0; i < changes.size(); ++i)
    EXPECT_TRUE(used[i]) << "the fixture has no line " << changes[i].first;
  return out;
}

// base and srvRoot differ only at the root of a drive. There a path built as ${SRVROOT}/conf would
// start with two slashes if the value were "/", while "/." makes it /./conf.
struct DriveCase {
  const char* name;
  const char* folder;      // the bundle's folder on the drive, "" for its root
  const char* base;        // the base directory ravelto shows and writes
  const char* srvRoot;     // what Define SRVROOT takes
  const char* quote;       // around the values in php.ini and my.ini
};

class RaveltoDriveTest : public RaveltoTest, public ::testing::WithParamInterface<DriveCase> {};

TEST_P(RaveltoDriveTest, UnattendedRunChangesOnlyTheLinesItMust) {
  const DriveCase& c = GetParam();
  const std::string folder = c.folder;
  // Empty for the drive's root, otherwise the folder with its backslash, so it can be put before
  // any relative path in both cases.
  const std::string inside = folder.empty() ? "" : folder + "\\";
  const std::string php = ReadFixture("php.ini"), my = ReadFixture("my.ini"),
                    httpd = ReadFixture("httpd.conf");
  ASSERT_FALSE(php.empty() || my.empty() || httpd.empty()) << "fixtures not found";
  bundle_.WriteFile(inside + "php\\php.ini", php);
  bundle_.WriteFile(inside + "mysql\\my.ini", my);
  bundle_.WriteFile(inside + "apache\\conf\\httpd.conf", httpd);

  const std::string bundleDir = bundle_.Dir().substr(0, bundle_.Dir().size() - 1);
  MappedDrive drive(bundleDir, inside + "php\\php.ini");
  ASSERT_TRUE(drive.Ready()) << "no drive letter for " << bundleDir;
  // The fixture put ravelto.exe in the bundle's root, which the drive's root is.
  const std::string exe = drive.Root() + inside + "ravelto.exe";
  // For a bundle in a subfolder the program is copied next to that bundle's files, since the place
  // it runs from decides the base path.
  if (!inside.empty()) {
    ASSERT_TRUE(CopyFileW(tarn::Wide(exe_).c_str(), tarn::Wide(exe).c_str(), FALSE)) << exe;
  }

  {
    // The block ends the program's object before the files are read below.
    RunningProgram program(exe, "-a", drive.Root() + inside);
    MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    EXPECT_EQ(box.title, "Информация");
    EXPECT_EQ(box.text, kCompleted);
    ASSERT_TRUE(Answer(box, IDOK));
    EXPECT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
  }

  const std::string base = c.base, q = c.quote;
  // A base of "/" is left out, since the rest brings its own slash: "/" and "/mysql" would
  // otherwise make //mysql. In the folder case the result is "/srv (x86)&co/mysql" within the
  // quotes.
  const auto value = [&](const char* rest) { return q + (base == "/" ? "" : base) + rest + q; };
  // php.ini takes every value in quotes.
  const auto phpValue = [&](const char* rest) {
    return "\"" + (base == "/" ? "" : base) + rest + "\"";
  };
  // The whole file is compared, so each line not listed must keep its bytes. Both upload_tmp_dir
  // lines change, even the one on D: that never lay in the previous folder.
  EXPECT_EQ(bundle_.ReadFile(inside + "php\\php.ini"),
            ReplaceLines(php, {{"upload_tmp_dir = \"C:\\Old Place\\temp\\files\"",
                                "upload_tmp_dir = " + phpValue("/temp/files")},
                               {"upload_tmp_dir = \"D:\\scratch\\uploads\"",
                                "upload_tmp_dir = " + phpValue("/temp/files")},
                               {"session.save_path = \"C:\\Old Place\\temp\\sessions\"",
                                "session.save_path = " + phpValue("/temp/sessions")}}));
  // The tabs before the equals sign stay, but basedir loses its trailing remark with the old
  // value. datadir is not a key set by name: only its folder part is exchanged, so it keeps its
  // quotes and gets the drive letter with slashes. SRVROOT spells the drive in lower case and
  // datadir in upper case, and it must match all the same.
  EXPECT_EQ(bundle_.ReadFile(inside + "mysql\\my.ini"),
            ReplaceLines(my, {{"socket\t\t= \"C:/Old Place/temp/mysql.sock\"",
                               "socket\t\t= " + value("/temp/mysql.sock")},
                              {"basedir\t\t= \"C:/Old Place/mysql\"\t# where the server's files are",
                               "basedir\t\t= " + value("/mysql")},
                              {"tmpdir\t\t= C:/Old Place/temp/mysql",
                               "tmpdir\t\t= " + value("/temp/mysql")},
                              // The previous folder, from Define SRVROOT, moves everywhere.
                              {"datadir\t\t= \"C:/Old Place/mysql/data\"",
                               "datadir\t\t= \"" + drive.Drive() + "/" +
                                   (folder.empty() ? "" : folder + "/") + "mysql/data\""}}));
  // ServerRoot gives up its reference to the variable and takes the base itself, while the Define
  // beside it takes srvRoot.
  EXPECT_EQ(bundle_.ReadFile(inside + "apache\\conf\\httpd.conf"),
            ReplaceLines(httpd, {{"Define SRVROOT \"c:/Old Place\"",
                                  std::string("Define SRVROOT \"") + c.srvRoot + "\""},
                                 {"ServerRoot \"${SRVROOT}\"", "ServerRoot \"" + base + "\""}}));
}

INSTANTIATE_TEST_SUITE_P(
    Drives, RaveltoDriveTest,
    ::testing::Values(
        // A portable bundle unpacked to the root of a stick.
        DriveCase{"Root", "", "/", "/.", ""},
        // A folder whose name PHP and MySQL would misread unquoted.
        DriveCase{"FolderOfSpecialName", "srv (x86)&co", "/srv (x86)&co", "/srv (x86)&co", "\""}),
    [](const ::testing::TestParamInfo<DriveCase>& info) { return std::string(info.param.name); });


// --- each server's encoding, in a folder named beyond ASCII ------------------------------------

// The build of the Windows the test runs on, as ravelto learns it.
uint32_t WindowsBuild() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  // The function is looked up at run time in ntdll, which is loaded in every Windows process. It
  // reports the real build, unlike GetVersionEx, whose answer depends on the manifest of the
  // calling program.
  const auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info{};
  // The size has to be set before the call, as it tells the function which version of the
  // structure it was given.
  info.dwOSVersionInfoSize = sizeof info;
  // A status of 0 is success. On failure the build counts as 0, which is below 18362 and so leads
  // the test to expect code page 1251.
  return rtlGetVersion && rtlGetVersion(&info) == 0 ? info.dwBuildNumber : 0;
}

// Refused means the path has no form in the code page the server reads; one such file keeps all
// three from being written.
enum class Expected { Utf8, Cp1251, Refused };

struct EncodingCase {
  const char* name;
  const char* folder;   // the bundle's folder inside the temporary one
  const char* php;      // the stand-in for php\php.exe
  const char* mysqld;   // for mysql\bin\mysqld.exe
  Expected phpIni;
  Expected myIni;       // where Windows honours a UTF-8 manifest (build 18362 on)
};

class RaveltoEncodingTest : public RaveltoTest, public ::testing::WithParamInterface<EncodingCase> {
};

TEST_P(RaveltoEncodingTest, EachFileInItsServersEncodingOrNoneAtAll) {
  const EncodingCase& c = GetParam();
  // The expected message names page 1251 and the expected bytes are made with the system's code
  // page, so on a system with another one the results below would mean nothing.
  ASSERT_EQ(tarn::AnsiCodePage(), 1251u) << "the prefix's code page";
  const std::string dir = bundle_.Dir() + c.folder + "\\";
  const std::string exe = dir + "ravelto.exe";
  ASSERT_TRUE(CopyInto(exe_, exe)) << exe;
  // The two server programs are what the cases vary to get a different encoding, so they must be
  // in place before ravelto starts.
  ASSERT_TRUE(CopyInto(BinDir() + c.php + ".exe", dir + "php\\php.exe"));
  ASSERT_TRUE(CopyInto(BinDir() + c.mysqld + ".exe", dir + "mysql\\bin\\mysqld.exe"));
  ASSERT_TRUE(WriteBytes(dir + "php\\php.ini", kPhpIni));
  ASSERT_TRUE(WriteBytes(dir + "mysql\\my.ini", kMyIni));
  ASSERT_TRUE(WriteBytes(dir + "apache\\conf\\httpd.conf", kHttpdConf));
  // A mysqld.exe that asks for UTF-8 gets it only from Windows 10 1903 on.
  const Expected myIni =
      c.myIni == Expected::Utf8 && WindowsBuild() < 18362 ? Expected::Cp1251 : c.myIni;
  // Uses the adjusted myIni and not the one of the case, so that the build of Windows is taken
  // into account.
  const bool refused = c.phpIni == Expected::Refused || myIni == Expected::Refused;

  RunningProgram program(exe, "-a", dir);
  MessageBoxInfo box = WaitForMessageBox(program.Pid(), kWaitMs);
  ASSERT_NE(box.hwnd, nullptr) << "no box";
  const std::string base = ReplaceEvery(dir.substr(2, dir.size() - 3), '\\', "/");
  if (refused) {
    EXPECT_EQ(box.title, "Ошибка");
    // One box names one file. Should both be refused, php.ini is the one expected in it.
    EXPECT_EQ(box.text, "Файл " + dir + (c.phpIni == Expected::Refused
                                              ? "php\\php.ini не записан: PHP"
                                              : "mysql\\my.ini не записан: MySQL") +
                            " читает его в кодовой странице 1251, где нельзя записать путь " +
                            base + ". Ни один файл не изменён.");
  } else {
    EXPECT_EQ(box.title, "Информация");
    EXPECT_EQ(box.text, kCompleted);
  }
  ASSERT_TRUE(Answer(box, IDOK));
  ASSERT_TRUE(program.WaitForExit(kWaitMs)) << "the program did not end";
  // A refusal ends the program with 1 and opens no window, unlike a file that cannot be written.
  EXPECT_EQ(program.ExitCode(), refused ? 1u : 0u);

  // In the refused case php.ini could have been written in UTF-8, and Apache's file too, but both
  // must keep their bytes because my.ini cannot take the path.
  if (refused) {
    EXPECT_EQ(FileBytes(dir + "php\\php.ini"), kPhpIni);
    EXPECT_EQ(FileBytes(dir + "mysql\\my.ini"), kMyIni);
    EXPECT_EQ(FileBytes(dir + "apache\\conf\\httpd.conf"), kHttpdConf);
    return;
  }
  // The letter С, for example, is D0 A1 in UTF-8 and the single byte D1 in code page 1251. The
  // fallback text can match no file, so a failed conversion shows up in the comparison.
  const auto encoded = [&](Expected e, const std::string& text) {
    return e == Expected::Utf8 ? text : tarn::AnsiFromUtf8(text).value_or("<no cp1251 form>");
  };
  const std::string phpBase = encoded(c.phpIni, base), myBase = encoded(myIni, base);
  EXPECT_EQ(FileBytes(dir + "php\\php.ini"),
            ReplaceLines(kPhpIni, {{"upload_tmp_dir = \"C:\\old\\temp\\files\"",
                                    "upload_tmp_dir = \"" + phpBase + "/temp/files\""},
                                   {"session.save_path = \"C:\\old\\temp\\sessions\"",
                                    "session.save_path = \"" + phpBase + "/temp/sessions\""}}));
  // One entry for socket covers the line in both groups, as ReplaceLines changes every line equal
  // to it.
  EXPECT_EQ(FileBytes(dir + "mysql\\my.ini"),
            ReplaceLines(kMyIni, {{"socket=/old/temp/mysql.sock",
                                   "socket=" + myBase + "/temp/mysql.sock"},
                                  {"basedir=/old/mysql", "basedir=" + myBase + "/mysql"},
                                  {"tmpdir=/old/temp/mysql", "tmpdir=" + myBase + "/temp/mysql"}}));
  // Apache reads UTF-8, whatever the others read.
  EXPECT_EQ(FileBytes(dir + "apache\\conf\\httpd.conf"), ExpectedHttpdConf(base, base));
}

// The first two cases share a folder and differ only in the server programs, so a difference in
// the bytes comes from those. The third combines a php.exe that takes UTF-8 with a mysqld.exe that
// does not, to show that one server alone can refuse the run.
INSTANTIATE_TEST_SUITE_P(
    Servers, RaveltoEncodingTest,
    ::testing::Values(
        EncodingCase{"NewServers", "Сервер", "pe_fixture_php_8_2", "pe_fixture_mysqld_utf8",
                     Expected::Utf8, Expected::Utf8},
        EncodingCase{"OldServers", "Сервер", "pe_fixture_php_5_6", "pe_fixture_mysqld_ansi",
                     Expected::Cp1251, Expected::Cp1251},
        // 開発 has no form in code page 1251, which this mysqld.exe reads my.ini in.
        EncodingCase{"BeyondTheCodePage", "開発", "pe_fixture_php_8_2", "pe_fixture_mysqld_ansi",
                     Expected::Utf8, Expected::Refused}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace

