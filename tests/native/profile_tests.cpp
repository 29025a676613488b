#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/error.h"
#include "core/profile.h"
#include "core/settings.h"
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
        TextRead{"[Files]\r\nApacheExe=C:\\Путь\\httpd.exe\r\n", "files", "apacheexe",
                 "C:\\Путь\\httpd.exe"}));

TEST_F(ProfileTest, LongValueIsCutTo2047Characters) {
  ProfileFile ini(Ini("[S]\r\nK=" + std::string(3000, 'v') + "\r\n"));
  EXPECT_EQ(ini.ReadString("S", "K", ""), std::string(2047, 'v'));
}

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

// First: WriteString, for config.ini. Every: WriteStringEverywhere, for ravelto's keys, which
// the servers read at their last occurrence.
enum class Occurrence { First, Every };

struct WriteCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
  Occurrence which = Occurrence::First;
};

class ProfileWriteTest : public ProfileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, ChangesOnlyItsOwnLine) {
  const auto& c = GetParam();
  ProfileFile ini(Ini(c.before));
  if (c.which == Occurrence::Every) {
    ini.WriteStringEverywhere(c.section, c.key, c.value);
  } else {
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value);
  }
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
                  "[S]\r\nK=C:\\Сервер\r\n"},
        // A new line takes the break of the line it follows: the file's first break, a lone CR,
        // would fuse with the blank line's LF and lose that line.
        WriteCase{"NewKeyAfterLoneCrFile", "[a]\r[s]\nx=1\n\n[t]\ny=2\n", "s", "k", "v",
                  "[a]\r[s]\nx=1\nk=v\n\n[t]\ny=2\n"},
        WriteCase{"NewSectionAfterLoneCr", "a=1\n[x]\r", "B", "k", "v",
                  "a=1\n[x]\r\r[B]\rk=v\r"},
        WriteCase{"NewKeyOnLastLineWithoutBreakTakesThePreviousBreak", "[a]\rx=1\n[s]\ny=1",
                  "s", "k", "v", "[a]\rx=1\n[s]\ny=1\nk=v\n"},
        // Every occurrence of the key in every section of the name; none: added as above.
        WriteCase{"EveryRepeatedKey", "[S]\nK=1\n;K=c\nK=2\n", "S", "K", "9",
                  "[S]\nK=9\n;K=c\nK=9\n", Occurrence::Every},
        WriteCase{"EveryRepeatedSection", "[S]\nK=1\n[T]\nK=3\n[s]\nk = 2\n", "S", "K", "9",
                  "[S]\nK=9\n[T]\nK=3\n[s]\nk = 9\n", Occurrence::Every},
        WriteCase{"EveryMissingAddedToTheFirstSection", "[S]\nA=1\n\n[S]\nB=2\n", "S", "K", "9",
                  "[S]\nA=1\nK=9\n\n[S]\nB=2\n", Occurrence::Every},
        WriteCase{"EveryMissingOnlyInTheFirstSection", "[S]\nA=1\n[S]\nK=2\n", "S", "K", "9",
                  "[S]\nA=1\n[S]\nK=9\n", Occurrence::Every},
        WriteCase{"EveryMissingSectionAdded", "[T]\nK=1\n", "S", "K", "9",
                  "[T]\nK=1\n\n[S]\nK=9\n", Occurrence::Every}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are not copied one by one: a file of millions of empty lines is written as any other.
TEST_F(ProfileTest, FileOfMillionsOfEmptyLinesIsWritten) {
  const std::string empty(16u * 1024 * 1024, '\n');
  ProfileFile ini(Ini("[S]\nK=1\n" + empty));
  ini.WriteStringEverywhere("S", "K", "2");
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
