/*
 * Pins down the string helpers from core/text.h and the path rules from core/servers.h by
 * comparing results with literal expectations. Helpers with many edge cases get a case struct, a
 * parameterised fixture and a table, so a new case is one more row; the others are checked in
 * plain tests. The cases share no state and may run in any order. Backslashes are doubled in the
 * literals, so "C:\\a" is the four characters C:\a.
 */
#include <gtest/gtest.h>

#include "core/servers.h"
#include "core/text.h"

namespace tarn {
namespace {

struct ReplaceCase {
  const char* text;
  const char* pattern;
  const char* replacement;
  const char* expected;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  const auto& c = GetParam();
  EXPECT_EQ(ReplaceAll(c.text, c.pattern, c.replacement), c.expected);
}

// In the first row the match at 0 uses up two letters and the search goes on at 2, where a single
// "a" is left, hence "ba". An empty pattern must return the text unchanged, as it would otherwise
// match at every position without moving on.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(ReplaceCase{"aaa", "aa", "b", "ba"},               // resumes behind the match
                      ReplaceCase{"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"},  // replacement not rescanned
                      ReplaceCase{"abc", "", "x", "abc"},                // empty pattern
                      ReplaceCase{"abc", "d", "x", "abc"},               // no occurrence
                      ReplaceCase{"AbA", "a", "x", "AbA"},               // case counts
                      ReplaceCase{"%1%1", "%1", "C:\\s\\", "C:\\s\\C:\\s\\"},
                      ReplaceCase{"", "a", "b", ""}));

// The name is what follows the last backslash and the folder is what precedes it, backslash
// included, so the two join back without a separator. A drive colon ends the folder part as well:
// "C:x.exe" gives "C:". With neither in the text, the folder is empty.
TEST(TextTest, ExtractExeNameAndFileDir) {
  EXPECT_EQ(ExtractExeName("C:\\a\\b.exe"), "b.exe");
  EXPECT_EQ(ExtractExeName("b.exe"), "b.exe");
  EXPECT_EQ(ExtractExeName("C:\\a\\"), "");
  EXPECT_EQ(ExtractFileDir("C:\\srv\\ftpserv\\SlimFTPd.exe"), "C:\\srv\\ftpserv\\");
  EXPECT_EQ(ExtractFileDir("C:x.exe"), "C:");
  EXPECT_EQ(ExtractFileDir("x.exe"), "");
}

TEST(TextTest, FullStopRuleAndTrim) {
  EXPECT_EQ(WithFullStop("Unable to write to C:\\a.ini"), "Unable to write to C:\\a.ini.");
  EXPECT_EQ(WithFullStop("Done."), "Done.");
  EXPECT_EQ(WithFullStop("Done!"), "Done!");  // '!' sorts before '.'
  // Empty text has no last character to look at and must not turn into a lone full stop.
  EXPECT_EQ(WithFullStop(""), "");
  EXPECT_EQ(TrimControl("\t  ServerRoot x \r"), "ServerRoot x");
}

// Blanks are space and tab; line breaks go only where a caller asks for them by name, and
// TrimControl takes every character up to 32.
struct TrimCase {
  const char* text;
  const char* blanks;          // TrimBlanks
  const char* lineBreaksToo;   // TrimBlanksAndLineBreaks
  const char* control;         // TrimControl
};

class TrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimTest, DropsOnlyItsOwnCharactersAtBothEnds) {
  const auto& c = GetParam();
  EXPECT_EQ(TrimBlanks(c.text), c.blanks);
  EXPECT_EQ(TrimBlanksAndLineBreaks(c.text), c.lineBreaksToo);
  EXPECT_EQ(TrimControl(c.text), c.control);
}

// The second and third rows together rule out two separate passes. Blanks first and line breaks
// second would leave " x " in the second row; the other order would leave "\r" in the third. Both
// sets have to be dropped in one go. The "a \r\n b" row shows that nothing inside the text is
// touched.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrimTest,
    ::testing::Values(TrimCase{" \t x y \t ", "x y", "x y", "x y"},
                      TrimCase{"\r\n x \r\n", "\r\n x \r\n", "x", "x"},
                      TrimCase{" \r \t", "\r", "", ""},  // mixed: one pass drops all
                      TrimCase{"x\r", "x\r", "x", "x"},
                      TrimCase{"\v x \f", "\v x \f", "\v x \f", "x"},  // other controls
                      TrimCase{"a \r\n b", "a \r\n b", "a \r\n b", "a \r\n b"},
                      TrimCase{"", "", "", ""}));

struct SuffixCase {
  const char* name;
  const char* suffix;
  bool endsIn;
};

class EndsInNoCaseTest : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(EndsInNoCaseTest, FoldsOnlyAsciiLettersAndWantsMoreThanTheSuffix) {
  const auto& c = GetParam();
  // The streamed pair names the failing row in the test output.
  EXPECT_EQ(EndsInNoCase(c.name, c.suffix), c.endsIn) << c.name << " / " << c.suffix;
}

// "err" is shorter than its suffix, so the lengths must be compared before the tail of the name is
// taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, EndsInNoCaseTest,
    ::testing::Values(SuffixCase{"mysql.err", ".err", true},
                      SuffixCase{"MYSQL.ERR", ".err", true},
                      SuffixCase{"a.Лог", ".лог", false},  // Cyrillic case counts
                      SuffixCase{"a.лог", ".лог", true},
                      SuffixCase{".err", ".err", false},    // the suffix alone is no file name
                      SuffixCase{"err", ".err", false},
                      SuffixCase{"mysql.err.bak", ".err", false}));

struct ResolveCase {
  const char* appDir;
  const char* value;
  const char* expected;
};

class ResolveServerPathTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolveServerPathTest, OneFullPathForLaunchAndDetection) {
  const auto& c = GetParam();
  EXPECT_EQ(ResolveServerPath(c.appDir, c.value), c.expected);
}

// A plain relative value is appended to appDir, which ends in a backslash in every row. A single
// leading backslash replaces all but the root of appDir, which is "C:" for a drive and
// "\\host\share" for a network path. A value with its own drive or share is returned as it stands,
// forward slashes included.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveServerPathTest,
    ::testing::Values(
        ResolveCase{"C:\\srv\\", "apache\\bin\\httpd.exe", "C:\\srv\\apache\\bin\\httpd.exe"},
        ResolveCase{"C:\\srv\\", "\\apache\\bin\\httpd.exe", "C:\\apache\\bin\\httpd.exe"},
        ResolveCase{"C:\\srv\\", "D:\\x\\httpd.exe", "D:\\x\\httpd.exe"},
        ResolveCase{"C:\\srv\\", "d:/x/httpd.exe", "d:/x/httpd.exe"},
        ResolveCase{"C:\\srv\\", "\\\\host\\share\\httpd.exe", "\\\\host\\share\\httpd.exe"},
        ResolveCase{"\\\\host\\share\\srv\\", "\\a.exe", "\\\\host\\share\\a.exe"},
        ResolveCase{"C:\\srv\\", "..\\x.exe", "C:\\srv\\..\\x.exe"}));  // no normalising

TEST(ServersTest, FtpServerWorksInItsOwnFolder) {
  EXPECT_EQ(ServerWorkFolder("C:\\srv\\ftpserv\\SlimFTPd.exe"), "C:\\srv\\ftpserv\\");
  EXPECT_TRUE(Info(ServerId::FtpServ).ownWorkFolder);
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare addresses. The
  // leading blank is part of the expected value.
  EXPECT_STREQ(Info(ServerId::MySql).parameters, " --standalone");
}

}  // namespace
}  // namespace tarn
