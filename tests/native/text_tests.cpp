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

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceAllTest,
    ::testing::Values(ReplaceCase{"aaa", "aa", "b", "ba"},               // resumes behind the match
                      ReplaceCase{"a\\b\\c", "\\", "\\\\", "a\\\\b\\\\c"},  // replacement not rescanned
                      ReplaceCase{"abc", "", "x", "abc"},                // empty pattern
                      ReplaceCase{"abc", "d", "x", "abc"},               // no occurrence
                      ReplaceCase{"AbA", "a", "x", "AbA"},               // case counts
                      ReplaceCase{"%1%1", "%1", "C:\\s\\", "C:\\s\\C:\\s\\"},
                      ReplaceCase{"", "a", "b", ""}));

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
  EXPECT_EQ(WithFullStop(""), "");
  EXPECT_EQ(TrimControl("\t  ServerRoot x \r"), "ServerRoot x");
}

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

TEST(ServersTest, FindProcessByPathFoldsOnlyAsciiLetters) {
  const TLpModuleInfoArray table = {{0, "System Idle Process"},
                                    {8, "System"},
                                    {40, "UNKNOWN"},
                                    {41, "C:\\SRV\\Apache\\bin\\HTTPD.exe"},
                                    {42, "C:\\srv\\apache\\bin\\httpd.exe"},
                                    {43, "C:\\srv\\Папка\\mysqld.exe"}};
  EXPECT_EQ(FindProcessByPath(table, "c:\\srv\\apache\\bin\\httpd.exe"), 41);  // first in order
  EXPECT_EQ(FindProcessByPath(table, "C:\\srv\\Папка\\mysqld.exe"), 43);
  EXPECT_EQ(FindProcessByPath(table, "C:\\srv\\пАпка\\mysqld.exe"), -1);  // Cyrillic case counts
  EXPECT_EQ(FindProcessByPath(table, "C:\\srv\\apache\\bin\\\\httpd.exe"), -1);
  EXPECT_EQ(FindProcessByPath(table, "C:/srv/apache/bin/httpd.exe"), -1);
  EXPECT_EQ(FindProcessByPath({}, "UNKNOWN"), -1);
}

TEST(ServersTest, FtpServerWorksInItsOwnFolder) {
  EXPECT_EQ(ServerWorkFolder("C:\\srv\\ftpserv\\SlimFTPd.exe"), "C:\\srv\\ftpserv\\");
  EXPECT_TRUE(Info(ServerId::FtpServ).ownWorkFolder);
  EXPECT_STREQ(Info(ServerId::MySql).parameters, " --standalone");
}

}  // namespace
}  // namespace tarn
