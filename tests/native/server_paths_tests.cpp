/*
 * Checks how an application folder becomes the base directory in server configuration files, and
 * how the text around it is written. DeriveBaseDir turns the folder into a base, which
 * ExpandTemplate puts into templates and RewriteHttpdConf into directive lines; MyIniValue and
 * PhpIniValue then quote finished paths for their files. The spelling depends on the stage: in
 * Windows style the base has single backslashes, an expanded template doubled ones, and httpd.conf
 * forward slashes. Inputs and results are plain strings, mostly kept in tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "configurator/server_paths.h"

namespace tarn {
namespace {

// --- base directory and templates ------------------------------------------------------------

struct StyleCase {
  // Becomes the suffix of the generated test's name, so it may hold only letters, digits and
  // underscores and must be unique in the suite.
  const char* name;
  const char* appDir;
  PathStyle style;
  // Has no trailing separator, except where the base is "/" itself.
  const char* baseDir;
  const char* tempFiles;   // "{basedir}\temp\files"
  const char* sessions;    // "{basedir}\temp\sessions"
  const char* socket;      // "{basedir}\temp\mysql.sock"
  const char* mysql;       // "{basedir}\mysql"
  const char* tempMysql;   // "{basedir}\temp\mysql"
  const char* serverRoot;  // "ServerRoot "{basedir}""
};

class PathStyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PathStyleTest, BaseDirAndExpansions) {
  const auto& c = GetParam();
  const std::string base = DeriveBaseDir(c.appDir, c.style);
  EXPECT_EQ(base, c.baseDir);
  EXPECT_EQ(ExpandTemplate("{basedir}\\temp\\files", base, c.style), c.tempFiles);
  EXPECT_EQ(ExpandTemplate("{basedir}\\temp\\sessions", base, c.style), c.sessions);
  EXPECT_EQ(ExpandTemplate("{basedir}\\temp\\mysql.sock", base, c.style), c.socket);
  EXPECT_EQ(ExpandTemplate("{basedir}\\mysql", base, c.style), c.mysql);
  EXPECT_EQ(ExpandTemplate("{basedir}\\temp\\mysql", base, c.style), c.tempMysql);
  EXPECT_EQ(ExpandTemplate("ServerRoot \"{basedir}\"", base, c.style), c.serverRoot);
}

// A share in Windows style has its two leading backslashes doubled like the others, so its
// expansion starts with four. Braces in a folder name, as in {x}.v1, are ordinary characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathStyleTest,
    ::testing::Values(
        StyleCase{"SrvUnix", "C:\\srv\\", PathStyle::Unix, "/srv", "/srv/temp/files",
                  "/srv/temp/sessions", "/srv/temp/mysql.sock", "/srv/mysql", "/srv/temp/mysql",
                  "ServerRoot \"/srv\""},
        StyleCase{"SrvWindows", "C:\\srv\\", PathStyle::Windows, "C:\\srv",
                  "C:\\\\srv\\\\temp\\\\files", "C:\\\\srv\\\\temp\\\\sessions",
                  "C:\\\\srv\\\\temp\\\\mysql.sock", "C:\\\\srv\\\\mysql",
                  "C:\\\\srv\\\\temp\\\\mysql", "ServerRoot \"C:\\\\srv\""},
        StyleCase{"DeeperUnix", "D:\\Web\\srv\\", PathStyle::Unix, "/Web/srv",
                  "/Web/srv/temp/files", "/Web/srv/temp/sessions", "/Web/srv/temp/mysql.sock",
                  "/Web/srv/mysql", "/Web/srv/temp/mysql", "ServerRoot \"/Web/srv\""},
        StyleCase{"DeeperWindows", "D:\\Web\\srv\\", PathStyle::Windows, "D:\\Web\\srv",
                  "D:\\\\Web\\\\srv\\\\temp\\\\files", "D:\\\\Web\\\\srv\\\\temp\\\\sessions",
                  "D:\\\\Web\\\\srv\\\\temp\\\\mysql.sock", "D:\\\\Web\\\\srv\\\\mysql",
                  "D:\\\\Web\\\\srv\\\\temp\\\\mysql", "ServerRoot \"D:\\\\Web\\\\srv\""},
        // A drive's root is "/" itself, and a template's separator does not double it.
        StyleCase{"DriveRootUnix", "E:\\", PathStyle::Unix, "/", "/temp/files", "/temp/sessions",
                  "/temp/mysql.sock", "/mysql", "/temp/mysql", "ServerRoot \"/\""},
        StyleCase{"DriveRootWindows", "E:\\", PathStyle::Windows, "E:", "E:\\\\temp\\\\files",
                  "E:\\\\temp\\\\sessions", "E:\\\\temp\\\\mysql.sock", "E:\\\\mysql",
                  "E:\\\\temp\\\\mysql", "ServerRoot \"E:\""},
        // A share keeps its two leading slashes.
        StyleCase{"ShareUnix", "\\\\host\\share\\srv\\", PathStyle::Unix, "//host/share/srv",
                  "//host/share/srv/temp/files", "//host/share/srv/temp/sessions",
                  "//host/share/srv/temp/mysql.sock", "//host/share/srv/mysql",
                  "//host/share/srv/temp/mysql", "ServerRoot \"//host/share/srv\""},
        StyleCase{"ShareRootUnix", "\\\\host\\share\\", PathStyle::Unix, "//host/share",
                  "//host/share/temp/files", "//host/share/temp/sessions",
                  "//host/share/temp/mysql.sock", "//host/share/mysql", "//host/share/temp/mysql",
                  "ServerRoot \"//host/share\""},
        StyleCase{"ShareWindows", "\\\\host\\share\\srv\\", PathStyle::Windows,
                  "\\\\host\\share\\srv", "\\\\\\\\host\\\\share\\\\srv\\\\temp\\\\files",
                  "\\\\\\\\host\\\\share\\\\srv\\\\temp\\\\sessions",
                  "\\\\\\\\host\\\\share\\\\srv\\\\temp\\\\mysql.sock",
                  "\\\\\\\\host\\\\share\\\\srv\\\\mysql",
                  "\\\\\\\\host\\\\share\\\\srv\\\\temp\\\\mysql",
                  "ServerRoot \"\\\\\\\\host\\\\share\\\\srv\""},
        StyleCase{"OddNamesUnix", "C:\\Мои сайты\\{x}.v1\\", PathStyle::Unix, "/Мои сайты/{x}.v1",
                  "/Мои сайты/{x}.v1/temp/files", "/Мои сайты/{x}.v1/temp/sessions",
                  "/Мои сайты/{x}.v1/temp/mysql.sock", "/Мои сайты/{x}.v1/mysql",
                  "/Мои сайты/{x}.v1/temp/mysql", "ServerRoot \"/Мои сайты/{x}.v1\""}),
    [](const auto& info) { return std::string(info.param.name); });

// These cases have no name, so gtest numbers them by position; a row inserted in the middle
// renumbers the ones after it.
struct ExpandCase {
  const char* pathTemplate;
  const char* baseDir;
  PathStyle style;
  const char* expected;
};

class ExpandTemplateTest : public ::testing::TestWithParam<ExpandCase> {};

// The template's own separators are converted even without a placeholder: a\b/c becomes a/b/c in
// Unix style, and in Windows style slash and backslash alike become two backslashes.
TEST_P(ExpandTemplateTest, SubstitutesThenConvertsSeparators) {
  const auto& c = GetParam();
  EXPECT_EQ(ExpandTemplate(c.pathTemplate, c.baseDir, c.style), c.expected);
}

// The placeholder is matched in lower case only. The base "/{basedir}" shows that inserted text is
// not searched again; repeated expansion would never end. With the base "/", a single following
// separator is dropped: of two backslashes the second remains and gives "//x", while "{basedir}x"
// has none to drop.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExpandTemplateTest,
    ::testing::Values(ExpandCase{"a\\b/c", "/srv", PathStyle::Unix, "a/b/c"},  // no placeholder
                      ExpandCase{"a\\b/c", "C:\\srv", PathStyle::Windows, "a\\\\b\\\\c"},
                      ExpandCase{"{basedir};{basedir}\\x", "/srv", PathStyle::Unix, "/srv;/srv/x"},
                      ExpandCase{"{basedir};{basedir}\\x", "C:\\srv", PathStyle::Windows,
                                 "C:\\\\srv;C:\\\\srv\\\\x"},
                      ExpandCase{"{basedir}\\x", "/{basedir}", PathStyle::Unix,
                                 "/{basedir}/x"},  // not rescanned
                      ExpandCase{"{BASEDIR}\\x", "/srv", PathStyle::Unix, "{BASEDIR}/x"},
                      ExpandCase{"", "/srv", PathStyle::Unix, ""},
                      // The root's slash takes the place of the separator behind the placeholder.
                      ExpandCase{"{basedir}\\x", "/", PathStyle::Unix, "/x"},
                      ExpandCase{"{basedir}/x", "/", PathStyle::Unix, "/x"},
                      ExpandCase{"{basedir}", "/", PathStyle::Unix, "/"},
                      ExpandCase{"{basedir}\\\\x", "/", PathStyle::Unix, "//x"},  // only one
                      ExpandCase{"{basedir}x", "/", PathStyle::Unix, "/x"}));

// A plain TEST takes no parameter although it shares the fixture's name; the parameterised tests
// are registered under Cases/PathStyleTest, so the two do not clash.
TEST(PathStyleTest, ShortTextsAndStyleIndex) {
  EXPECT_EQ(ToUnixPath(""), "");
  EXPECT_EQ(ToUnixPath("C"), "");
  EXPECT_EQ(ToUnixPath("C:"), "");
  EXPECT_EQ(ToUnixPath("\\\\"), "//");
  // An empty folder stays empty, unlike E:\, whose base is "/"; otherwise missing input would turn
  // into a drive's root.
  EXPECT_EQ(DeriveBaseDir("", PathStyle::Unix), "");
  EXPECT_EQ(PathStyleOf(0), PathStyle::Unix);
  EXPECT_EQ(PathStyleOf(1), PathStyle::Windows);
  // An index that names neither style gives Windows, not Unix.
  EXPECT_EQ(PathStyleOf(-1), PathStyle::Windows);
}

// --- httpd.conf ----------------------------------------------------------------------------------

struct RewriteCase {
  const char* name;
  const char* input;
  const char* expected;
};

class RewriteHttpdConfTest : public ::testing::TestWithParam<RewriteCase> {};

// The whole output is compared, so blanks, breaks and comments on untouched lines count. A
// matching line is replaced up to its break, losing indentation, trailing blanks and any trailing
// comment: ServerRoot "/a" # old becomes ServerRoot "/srv".
TEST_P(RewriteHttpdConfTest, ReplacesDirectiveLinesAndKeepsEveryOtherByte) {
  const auto& c = GetParam();
  EXPECT_EQ(RewriteHttpdConf(c.input, "/srv", PathStyle::Unix), c.expected);
}

// Both matches are case-sensitive and allow leading blanks. ServerRoot is matched as a prefix, so
// a ServerRootX line is replaced too, while SRVROOT must end as a word: SRVROOT2 stays. In
// BomBeforeDefine the expected literal is split because \xBF directly followed by "Def" would be
// read as one longer hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteHttpdConfTest,
    ::testing::Values(
        RewriteCase{"Plain", "ServerRoot \"C:/old\"\r\nListen 80\r\n",
                    "ServerRoot \"/srv\"\r\nListen 80\r\n"},
        RewriteCase{"Indented", "  ServerRoot \"/a\"\r\n\tServerRoot \"/b\" \r\n",
                    "ServerRoot \"/srv\"\r\nServerRoot \"/srv\"\r\n"},
        RewriteCase{"CommentedOut", "# ServerRoot \"/a\"\r\n#ServerRoot \"/b\"\r\n",
                    "# ServerRoot \"/a\"\r\n#ServerRoot \"/b\"\r\n"},
        RewriteCase{"LowerCase", "serverroot \"/a\"\r\n", "serverroot \"/a\"\r\n"},
        RewriteCase{"LongerWord", "ServerRootX foo\r\n", "ServerRoot \"/srv\"\r\n"},
        RewriteCase{"NotAtStart", "Define ServerRoot /a\r\n", "Define ServerRoot /a\r\n"},
        RewriteCase{"TwoDirectives", "ServerRoot /a\r\nx\r\nServerRoot /b\r\n",
                    "ServerRoot \"/srv\"\r\nx\r\nServerRoot \"/srv\"\r\n"},
        RewriteCase{"TrailingCommentDropped", "ServerRoot \"/a\" # old\r\n",
                    "ServerRoot \"/srv\"\r\n"},
        RewriteCase{"OtherLinesKeepTheirBlanks", "  Listen 80  \r\n\r\n", "  Listen 80  \r\n\r\n"},
        // Every line keeps its own break, and a last line without one stays without.
        RewriteCase{"LfOnly", "# c\nServerRoot /a\nListen 80\n",
                    "# c\nServerRoot \"/srv\"\nListen 80\n"},
        RewriteCase{"LoneCr", "a\rServerRoot /a\rb", "a\rServerRoot \"/srv\"\rb"},
        RewriteCase{"LfCrIsTwoBreaks", "a\n\rServerRoot /a\r\n", "a\n\rServerRoot \"/srv\"\r\n"},
        RewriteCase{"MixedBreaks", "a\r\nServerRoot /a\nb\rc",
                    "a\r\nServerRoot \"/srv\"\nb\rc"},
        RewriteCase{"NoFinalBreak", "Listen 80\r\nServerRoot /a",
                    "Listen 80\r\nServerRoot \"/srv\""},
        RewriteCase{"Empty", "", ""}, RewriteCase{"OnlyABreak", "\n", "\n"},
        RewriteCase{"NoDirective", "Listen 80\nUser x", "Listen 80\nUser x"},
        // Current builds define the root once and use it as ${SRVROOT}.
        RewriteCase{"DefineSrvRoot",
                    "Define SRVROOT \"C:/Apache24\"\nServerRoot \"${SRVROOT}\"\n"
                    "DocumentRoot \"${SRVROOT}/htdocs\"\n",
                    "Define SRVROOT \"/srv\"\nServerRoot \"/srv\"\n"
                    "DocumentRoot \"${SRVROOT}/htdocs\"\n"},
        RewriteCase{"DefineSrvRootIndentedTabbedWithoutValue",
                    "  Define\tSRVROOT  c:/a # old\r\n\tDefine SRVROOT\r\n",
                    "Define SRVROOT \"/srv\"\r\nDefine SRVROOT \"/srv\"\r\n"},
        RewriteCase{"OtherDefinesStay",
                    "Define SRVROOT2 /a\r\nDefine OTHER /b\r\n# Define SRVROOT /c\r\n"
                    "define SRVROOT /d\r\nDefineSRVROOT /e\r\n",
                    "Define SRVROOT2 /a\r\nDefine OTHER /b\r\n# Define SRVROOT /c\r\n"
                    "define SRVROOT /d\r\nDefineSRVROOT /e\r\n"},
        // A UTF-8 byte-order mark hides nothing on the first line and stays in front.
        RewriteCase{"BomBeforeServerRoot", "\xEF\xBB\xBFServerRoot \"/a\"\nListen 80\n",
                    "\xEF\xBB\xBFServerRoot \"/srv\"\nListen 80\n"},
        RewriteCase{"BomBeforeDefine", "\xEF\xBB\xBF Define SRVROOT /a",
                    "\xEF\xBB\xBF" "Define SRVROOT \"/srv\""},
        RewriteCase{"BomKeptWithoutDirective", "\xEF\xBB\xBF# c\n", "\xEF\xBB\xBF# c\n"},
        RewriteCase{"BomOnly", "\xEF\xBB\xBF", "\xEF\xBB\xBF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StyledRewriteCase {
  const char* name;
  const char* appDir;
  PathStyle style;
  // Holds just the two rewritten lines; the test appends the DocumentRoot line, which is the same
  // for each case.
  const char* expected;
};

class RewriteHttpdConfStyleTest : public ::testing::TestWithParam<StyledRewriteCase> {};

TEST_P(RewriteHttpdConfStyleTest, BothLinesTakeTheExpandedBase) {
  const auto& c = GetParam();
  EXPECT_EQ(RewriteHttpdConf("Define SRVROOT \"c:/Apache24\"\r\nServerRoot \"${SRVROOT}\"\r\n"
                             "DocumentRoot \"${SRVROOT}/htdocs\"\r\n",
                             DeriveBaseDir(c.appDir, c.style), c.style),
            std::string(c.expected) + "DocumentRoot \"${SRVROOT}/htdocs\"\r\n");
}

// With the root defined as "/.", Apache expands the DocumentRoot line to "/./htdocs", which starts
// with a single slash. ServerRoot can take plain "/" because nothing is appended to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteHttpdConfStyleTest,
    ::testing::Values(
        // Windows style with slashes: Apache would unescape doubled backslashes twice.
        StyledRewriteCase{"Windows", "D:\\Web\\srv\\", PathStyle::Windows,
                          "Define SRVROOT \"D:/Web/srv\"\r\n"
                          "ServerRoot \"D:/Web/srv\"\r\n"},
        StyledRewriteCase{"ShareWindows", "\\\\host\\share\\srv\\", PathStyle::Windows,
                          "Define SRVROOT \"//host/share/srv\"\r\n"
                          "ServerRoot \"//host/share/srv\"\r\n"},
        StyledRewriteCase{"Share", "\\\\host\\share\\srv\\", PathStyle::Unix,
                          "Define SRVROOT \"//host/share/srv\"\r\n"
                          "ServerRoot \"//host/share/srv\"\r\n"},
        // "${SRVROOT}/htdocs" must not become "//htdocs", a share to Windows: the root is "/.".
        StyledRewriteCase{"DriveRoot", "E:\\", PathStyle::Unix,
                          "Define SRVROOT \"/.\"\r\nServerRoot \"/\"\r\n"},
        // "E:" alone would name drive E's current folder.
        StyledRewriteCase{"DriveRootWindows", "E:\\", PathStyle::Windows,
                          "Define SRVROOT \"E:/\"\r\nServerRoot \"E:/\"\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- values in php.ini and my.ini ----------------------------------------------------------------

struct ValueCase {
  // In the form ExpandTemplate produces: backslashes of a Windows path are already doubled, and
  // neither function doubles them again.
  const char* path;
  const char* written;
};

class MyIniValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(MyIniValueTest, QuotedExactlyWhenPhpOrMySqlWouldMisreadIt) {
  EXPECT_EQ(MyIniValue(GetParam().path), GetParam().written);
}

// A space inside the path needs no quotes by itself, as "/Мои сайты/" shows; "/Program Files
// (x86)/srv" gets them for its parentheses. A leading space and a trailing tab do need them. An
// empty path stays empty, whereas PhpIniValue writes two quotes for it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MyIniValueTest,
    ::testing::Values(ValueCase{"/srv/temp/files", "/srv/temp/files"},
                      ValueCase{"C:\\\\srv\\\\temp", "C:\\\\srv\\\\temp"},
                      ValueCase{"/Мои сайты/{x}.v1-2_3,4@5+6%7$8", "/Мои сайты/{x}.v1-2_3,4@5+6%7$8"},
                      ValueCase{"", ""},
                      ValueCase{"/Program Files (x86)/srv", "\"/Program Files (x86)/srv\""},
                      ValueCase{"/a&b", "\"/a&b\""}, ValueCase{"/x;y", "\"/x;y\""},
                      ValueCase{"/John's", "\"/John's\""}, ValueCase{"/c#", "\"/c#\""},
                      ValueCase{"/a!b", "\"/a!b\""}, ValueCase{"/a~b", "\"/a~b\""},
                      ValueCase{"/a^b", "\"/a^b\""}, ValueCase{"/a|b", "\"/a|b\""},
                      ValueCase{"/a=b", "\"/a=b\""}, ValueCase{" /a", "\" /a\""},
                      ValueCase{"/a\t", "\"/a\t\""}));

class PhpIniValueTest : public ::testing::TestWithParam<ValueCase> {};

// Inside double quotes PHP replaces ${x} by the value of a setting or environment variable, so a
// folder with such a name would be misread without the backslash.
TEST_P(PhpIniValueTest, AlwaysQuotedWithEveryDollarBeforeABraceEscaped) {
  EXPECT_EQ(PhpIniValue(GetParam().path), GetParam().written);
}

// In "/$${x}" the first "$" stands before another "$" and stays; the second stands before the
// brace and gets the backslash. C:\\${x} comes out with three backslashes: the pair for the
// separator, then the one that escapes the dollar.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhpIniValueTest,
    ::testing::Values(ValueCase{"/srv/temp/files", "\"/srv/temp/files\""},
                      ValueCase{"C:\\\\srv\\\\temp", "\"C:\\\\srv\\\\temp\""},
                      ValueCase{"", "\"\""}, ValueCase{"/Projects on hold", "\"/Projects on hold\""},
                      ValueCase{"/${x}/${y}", "\"/\\${x}/\\${y}\""},
                      ValueCase{"C:\\\\${x}", "\"C:\\\\\\${x}\""},
                      ValueCase{"/$x/$/{x}/$$", "\"/$x/$/{x}/$$\""},  // no brace behind: as is
                      ValueCase{"/$${x}", "\"/$\\${x}\""}, ValueCase{"/a;b#c", "\"/a;b#c\""}));

// PHP's files handler reads a session.save_path with semicolons as depth;mode;path, so /a;b would
// be cut at its own semicolon. With "0;600;" in front, everything behind the second semicolon is
// the path, further semicolons included. Depth 0 means no subfolders. The result has no quotes
// yet, and a bare ";" would begin a comment in php.ini.
TEST(SessionSavePathTest, DepthAndModeInFrontOnlyOfAPathWithASemicolon) {
  EXPECT_EQ(SessionSavePath("/srv/temp/sessions"), "/srv/temp/sessions");
  EXPECT_EQ(SessionSavePath("/a;b/temp/sessions"), "0;600;/a;b/temp/sessions");
  EXPECT_EQ(SessionSavePath("C:\\\\a;b;c"), "0;600;C:\\\\a;b;c");
}

}  // namespace
}  // namespace tarn
