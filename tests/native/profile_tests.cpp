#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/profile.h"
#include "core/settings.h"
#include "core/text.h"
#include "support/random_profile.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::TempDir;

class ProfileTest : public ::testing::Test {
 protected:
  std::string Ini(const std::string& bytes) {
    dir.Write("config.ini", bytes);
    return dir.Path("config.ini");
  }
  TempDir dir;
};

// --- reading ---------------------------------------------------------------------------------

struct TextRead {
  const char* file;
  const char* section;
  const char* key;
  const char* expected;  // "<default>" when the default must come back
};

class ProfileTextReadTest : public ProfileTest, public ::testing::WithParamInterface<TextRead> {};

TEST_P(ProfileTextReadTest, FindsFirstMatchByNameIgnoringCase) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.file));
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileTextReadTest,
    ::testing::Values(
        TextRead{"[misc]\r\nautostart=x\r\n", "Misc", "AutoStart", "x"},
        TextRead{"[ Misc ]\r\n  AutoStart \t=  a b  \r\n", "Misc", "AutoStart", "a b"},
        TextRead{"[S]\r\nK=1\r\nK=2\r\n", "S", "K", "1"},
        TextRead{"[S]\r\nA=1\r\n[S]\r\nK=2\r\n", "S", "K", "<default>"},  // first section only
        TextRead{"[T]\r\nK=3\r\n[S]\r\nA=1\r\n", "S", "K", "<default>"},
        TextRead{"[S]\r\n;K=1\r\n  ; K=2\r\n", "S", "K", "<default>"},
        TextRead{"[S]\r\nK=a=b\r\n", "S", "K", "a=b"}, TextRead{"[S]\r\nK=\r\n", "S", "K", ""},
        TextRead{"[S]\nK=lf\n", "S", "K", "lf"}, TextRead{"[S]\rK=cr", "S", "K", "cr"},
        TextRead{"K=outside\r\n[S]\r\n", "S", "K", "<default>"},
        TextRead{"[S]\r\nK\r\n", "S", "K", "<default>"},  // no "=": no entry
        TextRead{"", "S", "K", "<default>"},
        // Without a byte-order mark the file is in the ANSI code page (1251 here).
        TextRead{"[Files]\r\nApacheExe=C:\\\xcf\xf3\xf2\xfc\\httpd.exe\r\n", "files",
                 "apacheexe", "C:\\Путь\\httpd.exe"}));

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Values are cut to 2047 characters as Windows counts them (UTF-16 units), whatever their bytes.
struct LongValue {
  const char* name;
  std::string stored;  // the value's bytes in the file
  std::string read;
  std::string mark = "";
};

class ProfileLongValueTest : public ProfileTest, public ::testing::WithParamInterface<LongValue> {};

TEST_P(ProfileLongValueTest, IsCutTo2047Characters) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.mark + "[S]\r\nK=" + c.stored + "\r\n"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileLongValueTest,
    ::testing::Values(
        LongValue{"Ascii", std::string(3000, 'v'), std::string(2047, 'v')},
        LongValue{"Cp1251", std::string(3000, '\xff'), Repeated("я", 2047)},
        LongValue{"Utf8", Repeated("я", 3000), Repeated("я", 2047), "\xEF\xBB\xBF"},
        // A character beyond the Basic Multilingual Plane is two: it does not fit as the 2047th.
        LongValue{"Utf8PairAtTheLimit", std::string(2046, 'v') + "🚀🚀",
                  std::string(2046, 'v'), "\xEF\xBB\xBF"},
        LongValue{"Utf8PairBeforeTheLimit", std::string(2045, 'v') + "🚀🚀",
                  std::string(2045, 'v') + "🚀", "\xEF\xBB\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileTest, MissingFileOrFolderInPlaceGivesDefaults) {
  EXPECT_EQ(ProfileFile(dir.Path("none.ini")).ReadInteger("S", "K", 42), 42);
  dir.MakeDir("folder.ini");
  EXPECT_EQ(ProfileFile(dir.Path("folder.ini")).ReadString("S", "K", "d"), "d");
}

struct IntRead {
  const char* stored;  // nullptr: the key is missing
  int32_t def;
  int32_t expected;
};

class ProfileIntReadTest : public ProfileTest, public ::testing::WithParamInterface<IntRead> {};

TEST_P(ProfileIntReadTest, DecimalHexOrDefault) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.stored ? std::string("[S]\r\nK=") + c.stored + "\r\n" : "[S]\r\n"));
  EXPECT_EQ(ini.ReadInteger("S", "K", c.def), c.expected)
      << "stored: " << (c.stored ? c.stored : "-");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileIntReadTest,
    ::testing::Values(IntRead{"0x40", 7, 64}, IntRead{"0X40", 7, 64}, IntRead{"$40", 7, 64},
                      IntRead{"x1f", 7, 31}, IntRead{"$ff", 7, 255}, IntRead{"-5", 7, -5},
                      IntRead{"+12", 7, 12}, IntRead{"", 7, 7}, IntRead{nullptr, 7, 7},
                      IntRead{"$FFFFFFFF", 7, -1}, IntRead{"0xffffffff", 7, -1},
                      IntRead{"$80000000", 7, INT32_MIN}, IntRead{"-$1", 7, -1},
                      IntRead{"$100000000", 7, 7}, IntRead{"$0000000010", 7, 16},
                      IntRead{"2147483647", 7, INT32_MAX}, IntRead{"-2147483648", 7, INT32_MIN},
                      IntRead{"2147483648", 7, 7}, IntRead{"-2147483649", 7, 7},
                      IntRead{"12abc", 7, 7}, IntRead{"1 2", 7, 7}, IntRead{"0x", 7, 7},
                      IntRead{"$", 7, 7}, IntRead{"-", 7, 7}, IntRead{"$4G", 7, 7},
                      IntRead{"1.5", 7, 7}, IntRead{"99999999999999999999", 7, 7}));

struct BoolRead {
  const char* stored;
  bool def;
  bool expected;
};

class ProfileBoolReadTest : public ProfileTest, public ::testing::WithParamInterface<BoolRead> {};

TEST_P(ProfileBoolReadTest, NumberNotZeroIsTrueAndWordsGiveTheDefault) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(std::string("[Misc]\r\nAutoStart=") + c.stored + "\r\n"));
  EXPECT_EQ(ini.ReadBool("Misc", "AutoStart", c.def), c.expected) << "stored: " << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileBoolReadTest,
                         ::testing::Values(BoolRead{"yes", false, false},
                                           BoolRead{"true", true, true},
                                           BoolRead{"on", false, false}, BoolRead{"2", false, true},
                                           BoolRead{"0x1", false, true}, BoolRead{"0", true, false},
                                           BoolRead{"-1", false, true}, BoolRead{"", true, true},
                                           BoolRead{"1", false, true}));

// --- writing ---------------------------------------------------------------------------------

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

class ProfileWriteTest : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyItsOwnLine) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.before));
  ini.WriteString(c.section, c.key, c.value);
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
  EXPECT_EQ(dir.Read("config.ini"), c.after);
  EXPECT_EQ(dir.CountEntries(), 1) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"ReplaceInPlace", "; settings\r\n[Misc]\r\nAutoStart=0\r\nCloseQuery=1\r\n",
                  "misc", "AUTOSTART", "1",
                  "; settings\r\n[Misc]\r\nAutoStart=1\r\nCloseQuery=1\r\n"},
        WriteCase{"KeepsBlanksAroundKey", "[S]\r\n  key = old  \r\n", "S", "key", "new",
                  "[S]\r\n  key = new\r\n"},
        WriteCase{"FirstDuplicateOnly", "[S]\r\nK=1\r\nK=2\r\n[T]\r\nK=3\r\n", "S", "K", "9",
                  "[S]\r\nK=9\r\nK=2\r\n[T]\r\nK=3\r\n"},
        WriteCase{"OtherSectionOfSameKeyUntouched", "[T]\r\nK=3\r\n[S]\r\nA=1\r\n", "S", "K", "4",
                  "[T]\r\nK=3\r\n[S]\r\nA=1\r\nK=4\r\n"},
        WriteCase{"CommentNamingKeyStays", "[S]\r\n;K=1\r\nA=2\r\n", "S", "K", "5",
                  "[S]\r\n;K=1\r\nA=2\r\nK=5\r\n"},
        WriteCase{"AppendAboveBlankLinesAndNextSectionsComment",
                  "[A]\r\nx=1\r\n\r\n; about B\r\n[B]\r\ny=2\r\n", "A", "z", "3",
                  "[A]\r\nx=1\r\nz=3\r\n\r\n; about B\r\n[B]\r\ny=2\r\n"},
        WriteCase{"AppendBelowEmptySectionHeader", "[A]\r\n\r\n[B]\r\n", "A", "k", "v",
                  "[A]\r\nk=v\r\n\r\n[B]\r\n"},
        WriteCase{"AppendToLastLineWithoutBreak", "[A]\r\nx=1", "A", "y", "2",
                  "[A]\r\nx=1\r\ny=2\r\n"},
        WriteCase{"NewSectionAtEnd", "[A]\r\nx=1\r\n", "B", "y", "2",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"NewSectionAfterLastLineWithoutBreak", "[A]\r\nx=1", "B", "y", "2",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"NewSectionAfterTrailingBlankLine", "[A]\r\nx=1\r\n\r\n", "B", "y", "2",
                  "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"LfFileStaysLf", "# c\n[A]\nx=1\n", "A", "y", "2", "# c\n[A]\nx=1\ny=2\n"},
        WriteCase{"MixedBreaksKept", "[A]\r\nx=1\n[B]\ry=1\r\n", "B", "y", "2",
                  "[A]\r\nx=1\n[B]\ry=2\r\n"},
        WriteCase{"EmptyFile", "", "A", "k", "v", "[A]\r\nk=v\r\n"},
        WriteCase{"Cp1251Value", "[S]\r\nK=1\r\n", "S", "K", "C:\\Сервер",
                  "[S]\r\nK=C:\\\xd1\xe5\xf0\xe2\xe5\xf0\r\n"},
        // A new line takes the break of the line it follows: the file's first break, a lone CR,
        // would fuse with the blank line's LF and lose that line.
        WriteCase{"NewKeyAfterLoneCrFile", "[a]\r[s]\nx=1\n\n[t]\ny=2\n", "s", "k", "v",
                  "[a]\r[s]\nx=1\nk=v\n\n[t]\ny=2\n"},
        WriteCase{"NewSectionAfterLoneCr", "a=1\n[x]\r", "B", "k", "v",
                  "a=1\n[x]\r\r[B]\rk=v\r"},
        WriteCase{"NewKeyOnLastLineWithoutBreakTakesThePreviousBreak", "[a]\rx=1\n[s]\ny=1",
                  "s", "k", "v", "[a]\rx=1\n[s]\ny=1\nk=v\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are not copied one by one: a file of millions of empty lines is written as any other.
TEST_F(ProfileTest, FileOfMillionsOfEmptyLinesIsWritten) {
  const std::string empty(16u * 1024 * 1024, '\n');
  ProfileFile ini(Ini("[S]\nK=1\n" + empty));
  ini.WriteString("S", "K", "2");
  ini.WriteString("T", "K", "3");
  EXPECT_EQ(dir.Read("config.ini"), "[S]\nK=2\n" + empty + "[T]\nK=3\n");
  EXPECT_EQ(ini.ReadString("T", "K", ""), "3");
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileAndShutdownLeavesTwoSections) {
  ProfileFile ini(dir.Path("config.ini"));
  ini.WriteInteger("MainWindow", "Left", 10);
  ini.WriteInteger("MainWindow", "Top", 20);
  ini.WriteInteger("Toolbar", "Left", -5);
  ini.WriteInteger("Toolbar", "Top", 0);
  EXPECT_EQ(dir.Read("config.ini"),
            "[MainWindow]\r\nLeft=10\r\nTop=20\r\n\r\n[Toolbar]\r\nLeft=-5\r\nTop=0\r\n");
}

TEST_F(ProfileTest, RunOfWritesKeepsEverythingElseByteForByte) {
  ProfileFile ini(
      Ini("; Tarnwick\n"
          "[MainWindow]\n"
          "Left=1\n"
          "\n"
          "[Tools]\n"
          ";InitHosts=0\n"
          "InitCommand=php\\php.exe -n etc\\init_vh.php\n"
          "\n"
          "\n"
          "[Misc]\n"
          "autostop = 1\n"));
  ini.WriteBool("Misc", "AutoStop", false);
  ini.WriteBool("Tools", "InitHosts", true);
  ini.WriteInteger("MainWindow", "Top", -300);
  ini.WriteInteger("MainWindow", "Left", 640);
  ini.WriteBool("Toolbar", "Hidden", true);
  EXPECT_EQ(dir.Read("config.ini"),
            "; Tarnwick\n"
            "[MainWindow]\n"
            "Left=640\n"
            "Top=-300\n"
            "\n"
            "[Tools]\n"
            ";InitHosts=0\n"
            "InitCommand=php\\php.exe -n etc\\init_vh.php\n"
            "InitHosts=1\n"
            "\n"
            "\n"
            "[Misc]\n"
            "autostop = 0\n"
            "\n"
            "[Toolbar]\n"
            "Hidden=1\n");
}

TEST_F(ProfileTest, ValueWrittenThroughOneObjectIsReadThroughAnother) {
  const std::string path = Ini("[Misc]\r\nAutoStop=0\r\n");
  const ProfileFile mainWindow(path);
  EXPECT_FALSE(mainWindow.ReadBool("Misc", "AutoStop", false));
  ProfileFile(path).WriteBool("Misc", "AutoStop", true);
  EXPECT_TRUE(mainWindow.ReadBool("Misc", "AutoStop", false));
  dir.Write("config.ini", "[Misc]\r\nAutoStop=0\r\n");  // an editor in the meantime
  EXPECT_FALSE(mainWindow.ReadBool("Misc", "AutoStop", false));
}

// --- config.ini's encoding ---------------------------------------------------------------------
// The file is read in the ANSI code page (1251 here) unless it begins with the UTF-8 mark or,
// without one, is valid UTF-8 beyond ASCII. A write keeps that encoding while it holds the
// change; when it does not, the file becomes UTF-8 with a mark once, every other line's text
// kept.

const std::string kMark = "\xEF\xBB\xBF";
// Russian texts in code page 1251.
const std::string kServerCp1251 = "\xd1\xe5\xf0\xe2\xe5\xf0";    // Сервер
const std::string kPathCp1251 = "\xcf\xf3\xf2\xfc";                 // Путь
const std::string kSettingsCp1251 = "\xcd\xe0\xf1\xf2\xf0\xee\xe9\xea\xe8";  // Настройки

// An old panel's file: a comment, Cyrillic values and a byte (0x98) that 1251 leaves undefined.
const std::string kOldFile = "; " + kSettingsCp1251 + " \x98\r\n"
                             "[Files]\r\n"
                             "ApacheExe=C:\\" + kServerCp1251 + "\\apache\\bin\\httpd.exe\r\n"
                             "[Misc]\r\n"
                             "AutoStart=0\r\n";
// The same file's text, as UTF-8.
const std::string kOldFileText = "; Настройки \u0098\r\n"
                                 "[Files]\r\n"
                                 "ApacheExe=C:\\Сервер\\apache\\bin\\httpd.exe\r\n"
                                 "[Misc]\r\n"
                                 "AutoStart=0\r\n";

// A value that brings its own leading blanks takes the place of the line's: written twice, the
// file is as after the first write, whatever blanks the line had.
struct RepeatCase {
  const char* name;
  std::string before;
  const char* value;
  std::string after;
};

class ProfileRepeatedWriteTest : public ProfileTest,
                                 public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(ProfileRepeatedWriteTest, SecondIdenticalWriteChangesNothing) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.before));
  for (int write = 1; write <= 3; ++write) {
    ini.WriteString("S", "k", c.value);
    EXPECT_EQ(dir.Read("config.ini"), c.after) << "after write " << write;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRepeatedWriteTest,
    ::testing::Values(
        RepeatCase{"LeadingBlanksReplaceTheLines", "[S]\nk = x\n", "   y", "[S]\nk =   y\n"},
        RepeatCase{"LeadingTabReplacesTheLinesBlanks", "[S]\nk=\t \tx\n", "\ty", "[S]\nk=\ty\n"},
        RepeatCase{"NoBlanksOfItsOwnKeepsTheLines", "[S]\nk =   x\n", "y", "[S]\nk =   y\n"},
        RepeatCase{"BlanksAloneOverAnEmptyValue", "[S]\nk=\n", "  ", "[S]\nk=  \n"},
        RepeatCase{"EmptyValueKeepsTheLinesBlanks", "[S]\nk =  x\n", "", "[S]\nk =  \n"},
        RepeatCase{"NewKeyWithLeadingBlanks", "[S]\n", "  y", "[S]\nk=  y\n"},
        // A line the ANSI code page decodes is written whole.
        RepeatCase{"DecodedLine", "[S]\nk = " + kServerCp1251 + "\n", "  y", "[S]\nk =  y\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a property: writes change their own line and nothing else ------------------------------
// Random profiles (support/random_profile.h) take random writes, in a file marked as UTF-8 so
// that every name and value is written as its bytes. The value reads back without its blanks,
// and the same write again changes nothing.

TEST_F(ProfileTest, RandomWritesChangeOnlyTheirOwnLineAndRepeatAsNoOps) {
  test::RandomProfile random(20261214);
  std::string before;
  ProfileFile ini(dir.Path("config.ini"));
  for (int write = 0; write < 1000; ++write) {
    if (write % 50 == 0) before = random.File();
    dir.Write("config.ini", kMark + before);
    const std::string section = random.Section(), key = random.Key(), value = random.Value();
    ini.WriteString(section, key, value);
    const std::string after = dir.Read("config.ini");
    SCOPED_TRACE("write " + std::to_string(write) + " [" + section + "] " + key + "=\"" + value +
                 "\" on:\n" + before);
    ASSERT_EQ(after.substr(0, kMark.size()), kMark);
    test::ExpectOnlyItsOwnLines(before, after.substr(kMark.size()), section, key, value, false);
    EXPECT_EQ(ini.ReadString(section, key, "<none>"), TrimBlanks(value));

    ini.WriteString(section, key, value);
    ASSERT_EQ(dir.Read("config.ini"), after) << "the same write again changed the file";
    if (::testing::Test::HasFailure()) break;
  }
}

struct EncodingCase {
  const char* name;
  std::string before;  // "" and absent: no file
  bool absent;
  const char* section;
  const char* key;
  std::string value;  // UTF-8
  std::string after;
};

class ProfileEncodingTest : public ProfileTest, public ::testing::WithParamInterface<EncodingCase> {
};

TEST_P(ProfileEncodingTest, WritesInTheFilesEncodingOrSwitchesToUtf8Once) {
  const auto& c = GetParam();
  ProfileFile ini(c.absent ? dir.Path("config.ini") : Ini(c.before));
  ini.WriteString(c.section, c.key, c.value);
  EXPECT_EQ(dir.Read("config.ini"), c.after);
  EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
  EXPECT_EQ(dir.CountEntries(), 1) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEncodingTest,
    ::testing::Values(
        // An old file written back: every byte but the value's stays.
        EncodingCase{"Cp1251KeepsEveryOtherByte", kOldFile, false, "Misc", "AutoStart", "1",
                     "; " + kSettingsCp1251 + " \x98\r\n[Files]\r\nApacheExe=C:\\" +
                         kServerCp1251 + "\\apache\\bin\\httpd.exe\r\n[Misc]\r\nAutoStart=1\r\n"},
        EncodingCase{"Cp1251CyrillicValueInCp1251", kOldFile, false, "Files", "ApacheExe",
                     "C:\\Путь\\httpd.exe",
                     "; " + kSettingsCp1251 + " \x98\r\n[Files]\r\nApacheExe=C:\\" + kPathCp1251 +
                         "\\httpd.exe\r\n[Misc]\r\nAutoStart=0\r\n"},
        // A line with letters of the code page in its key is written whole, its key kept.
        EncodingCase{"Cp1251KeyKeptOnItsLine",
                     "[S]\r\n  " + kPathCp1251 + " = " + kServerCp1251 + "\r\nK=1\r\n", false, "S",
                     "Путь", "C:\\Путь",
                     "[S]\r\n  " + kPathCp1251 + " = C:\\" + kPathCp1251 + "\r\nK=1\r\n"},
        EncodingCase{"Cp1251NewKeyInCp1251", kOldFile, false, "Files", "MySqlExe",
                     "C:\\Сервер\\mysqld.exe",
                     "; " + kSettingsCp1251 + " \x98\r\n[Files]\r\nApacheExe=C:\\" +
                         kServerCp1251 + "\\apache\\bin\\httpd.exe\r\nMySqlExe=C:\\" +
                         kServerCp1251 + "\\mysqld.exe\r\n[Misc]\r\nAutoStart=0\r\n"},
        // A value outside the code page, in place, as a new key or in a new section: the
        // whole file becomes UTF-8 with a mark, every other line's text unchanged.
        EncodingCase{"OutsideTheCodePageInPlace", kOldFile, false, "Files", "ApacheExe",
                     "D:\\開発 ə 🚀\\httpd.exe",
                     kMark + "; Настройки \u0098\r\n[Files]\r\n"
                             "ApacheExe=D:\\開発 ə 🚀\\httpd.exe\r\n[Misc]\r\nAutoStart=0\r\n"},
        EncodingCase{"OutsideTheCodePageAsANewKey", kOldFile, false, "Misc", "HomeFolderCommand",
                     "explorer D:\\開発",
                     kMark + kOldFileText + "HomeFolderCommand=explorer D:\\開発\r\n"},
        EncodingCase{"OutsideTheCodePageInANewSection", kOldFile, false, "Tools", "InitCommand",
                     "D:\\開発\\php.exe",
                     kMark + kOldFileText + "\r\n[Tools]\r\nInitCommand=D:\\開発\\php.exe\r\n"},
        // A UTF-8 file keeps its mark, and any value is written in UTF-8.
        EncodingCase{"Utf8KeepsItsMark", kMark + "[Misc]\r\nAutoStart=0\r\nX=開発\r\n", false,
                     "misc", "autostart", "1", kMark + "[Misc]\r\nAutoStart=1\r\nX=開発\r\n"},
        EncodingCase{"Utf8CyrillicValueInUtf8", kMark + "[Files]\r\nApacheExe=x\r\n", false,
                     "Files", "ApacheExe", "C:\\Сервер",
                     kMark + "[Files]\r\nApacheExe=C:\\Сервер\r\n"},
        EncodingCase{"Utf8MarkAlone", kMark, false, "S", "K", "v", kMark + "[S]\r\nK=v\r\n"},
        // Notepad's UTF-8 without a mark stays so, whatever the value.
        EncodingCase{"Utf8WithoutMarkStaysWithout",
                     "[Files]\r\nApacheExe=Сервер\\httpd.exe\r\n[Misc]\r\nAutoStart=0\r\n",
                     false, "Misc", "AutoStart", "1",
                     "[Files]\r\nApacheExe=Сервер\\httpd.exe\r\n[Misc]\r\nAutoStart=1\r\n"},
        EncodingCase{"Utf8WithoutMarkTakesAnyScript", "[Files]\r\nApacheExe=Сервер\r\n", false,
                     "Files", "MySqlExe", "D:\\開発 🚀",
                     "[Files]\r\nApacheExe=Сервер\r\nMySqlExe=D:\\開発 🚀\r\n"},
        EncodingCase{"Utf8WithoutMarkCyrillicInPlace", "[Files]\r\nApacheExe=Сервер\r\n", false,
                     "Files", "ApacheExe", "C:\\Путь", "[Files]\r\nApacheExe=C:\\Путь\r\n"},
        // A name with an unpaired surrogate is no strict UTF-8: unmarked, the file would read as
        // the code page; it takes the mark.
        EncodingCase{"Utf8WithoutMarkGetsTheMarkForASurrogate", "[S]\r\nA=Сервер\r\n", false,
                     "S", "K", "C:\\\xed\xa0\x80",
                     kMark + "[S]\r\nA=Сервер\r\nK=C:\\\xed\xa0\x80\r\n"},
        // Code page 1251 bytes that would come out as valid UTF-8 ("Рџ" is "П") would read back
        // as other text: the file takes the mark.
        EncodingCase{"Cp1251ThatWouldReadAsUtf8GetsTheMark", "[S]\r\nK=1\r\n", false, "S",
                     "K", "Рџ", kMark + "[S]\r\nK=Рџ\r\n"},
        // A new file: ANSI when the value fits, UTF-8 with a mark otherwise.
        EncodingCase{"NewFileInCp1251", "", true, "S", "K", "C:\\Сервер",
                     "[S]\r\nK=C:\\" + kServerCp1251 + "\r\n"},
        EncodingCase{"NewFileInUtf8", "", true, "S", "K", "C:\\開発 🚀",
                     kMark + "[S]\r\nK=C:\\開発 🚀\r\n"},
        EncodingCase{"EmptyFileInUtf8", "", false, "S", "K", "ə", kMark + "[S]\r\nK=ə\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodedRead {
  const char* name;
  std::string file;
  std::string value;  // of [S] K
};

class ProfileEncodedReadTest : public ProfileTest,
                               public ::testing::WithParamInterface<EncodedRead> {};

TEST_P(ProfileEncodedReadTest, GivesTheValueAsUtf8) {
  const auto& c = GetParam();
  EXPECT_EQ(ProfileFile(Ini(c.file)).ReadString("S", "K", "<default>"), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileEncodedReadTest,
    ::testing::Values(
        EncodedRead{"Cp1251", "[S]\r\nK=" + kServerCp1251 + " \xb9 1\r\n", "Сервер № 1"},
        // The mark is no part of the first line: its section is found.
        EncodedRead{"Utf8WithMark", kMark + "[S]\r\nK=D:\\開発 ə 🚀\r\n", "D:\\開発 ə 🚀"},
        // Without the mark, valid UTF-8 beyond ASCII is UTF-8 (Notepad saves so by default)...
        EncodedRead{"Utf8WithoutMark", "[S]\r\nK=\xd0\x9f\r\n", "П"},
        EncodedRead{"Utf8WithoutMarkOnAnotherLine",
                    "; Настройки\r\n[S]\r\nK=Сервер\\httpd.exe\r\n", "Сервер\\httpd.exe"},
        // ... and one byte that is no UTF-8 anywhere in the file makes all of it the code page.
        EncodedRead{"Utf8WithoutMarkAndACp1251Byte",
                    "; \xb9\r\n[S]\r\nK=\xd0\x9f\r\n", "Рџ"},
        EncodedRead{"Cp1251ThatIsNoUtf8", "[S]\r\nK=\xd0\xf3\r\n", "Ру"},
        // An overlong form or a surrogate is no strict UTF-8.
        EncodedRead{"OverlongIsCp1251", "[S]\r\nK=\xc0\xaf\r\n", "АЇ"},
        EncodedRead{"SurrogateIsCp1251", "[S]\r\nK=\xed\xa0\x80\r\n", "н\u00a0Ђ"}),
    [](const auto& info) { return std::string(info.param.name); });

// Once UTF-8, the file stays UTF-8: a later value that the code page could hold is written in
// UTF-8 as well, and every value reads back.
TEST_F(ProfileTest, FileTurnedUtf8StaysUtf8) {
  ProfileFile ini(Ini(kOldFile));
  ini.WriteString("Files", "MySqlExe", "D:\\開発\\mysqld.exe");
  ini.WriteString("Files", "FtpExe", "C:\\Сервер\\ftp.exe");
  ini.WriteBool("Misc", "AutoStart", true);
  EXPECT_EQ(dir.Read("config.ini"),
            kMark + "; Настройки \u0098\r\n[Files]\r\n"
                    "ApacheExe=C:\\Сервер\\apache\\bin\\httpd.exe\r\n"
                    "MySqlExe=D:\\開発\\mysqld.exe\r\nFtpExe=C:\\Сервер\\ftp.exe\r\n"
                    "[Misc]\r\nAutoStart=1\r\n");
  EXPECT_EQ(ini.ReadString("Files", "ApacheExe", ""), "C:\\Сервер\\apache\\bin\\httpd.exe");
  EXPECT_EQ(ini.ReadString("Files", "MySqlExe", ""), "D:\\開発\\mysqld.exe");
}

// --- failures --------------------------------------------------------------------------------

TEST_F(ProfileTest, ReadOnlyFileFailsAndStaysByteForByte) {
  const std::string before = "; keep\r\n[Misc]\r\nAutoStart=0\r\n";
  ProfileFile ini(Ini(before));
  dir.MakeReadOnly("config.ini");
  try {
    ini.WriteBool("Misc", "AutoStart", true);
    FAIL() << "the write to a read-only file succeeded";
  } catch (const AppError& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.Path("config.ini"));
  }
  EXPECT_EQ(dir.Read("config.ini"), before);
  EXPECT_EQ(dir.CountEntries(), 1) << "a temporary file was left behind";
  EXPECT_FALSE(ini.ReadBool("Misc", "AutoStart", false));
}

TEST_F(ProfileTest, UnwritablePlacesFailWithTheFullPath) {
  dir.MakeDir("folder.ini");
  for (const std::string relative : {"missing\\config.ini", "folder.ini"}) {
    ProfileFile ini(dir.Path(relative));
    try {
      ini.WriteString("S", "K", "v");
      ADD_FAILURE() << "the write to " << relative << " succeeded";
    } catch (const AppError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + dir.Path(relative));
    }
  }
  EXPECT_EQ(dir.CountEntries(), 1);
}

TEST_F(ProfileTest, OversizedFileIsNeitherReadNorReplaced) {
  const std::string path = Ini("[S]\r\nK=1\r\n");
  dir.Extend("config.ini", 65 * 1024 * 1024);
  ProfileFile ini(path);
  EXPECT_EQ(ini.ReadInteger("S", "K", 7), 7);
  EXPECT_THROW(ini.WriteInteger("S", "K", 2), AppError);
  const std::string after = dir.Read("config.ini");
  EXPECT_EQ(after.size(), 65u * 1024 * 1024);
  EXPECT_EQ(after.substr(0, 10), "[S]\r\nK=1\r\n");
}

// --- the settings table ----------------------------------------------------------------------

TEST_F(ProfileTest, DialogConfirmedUnchangedKeepsBothWindowsShown) {
  // The settings dialog reads each option with the key its window uses and writes it back.
  ProfileFile ini(dir.Path("config.ini"));
  EXPECT_FALSE(settings::Read(ini, settings::kMainWindowHidden));
  EXPECT_FALSE(settings::Read(ini, settings::kToolbarHidden));
  EXPECT_FALSE(dir.Exists("config.ini")) << "a read created the file";
  settings::Write(ini, settings::kMainWindowHidden,
                  settings::Read(ini, settings::kMainWindowHidden));
  settings::Write(ini, settings::kToolbarHidden, settings::Read(ini, settings::kToolbarHidden));
  EXPECT_FALSE(settings::Read(ini, settings::kMainWindowHidden));
  EXPECT_FALSE(settings::Read(ini, settings::kToolbarHidden));
  EXPECT_EQ(dir.Read("config.ini"), "[MainWindow]\r\nHidden=0\r\n\r\n[Toolbar]\r\nHidden=0\r\n");
}

}  // namespace
}  // namespace tarn
