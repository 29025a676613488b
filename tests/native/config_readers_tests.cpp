// The one reading of the bundle's configuration: Apache's directives and the files its
// Includes reach, and MySQL's option groups.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdlib>
#endif

#include <string>
#include <vector>

#include "core/apache_config.h"
#include "core/fileio.h"
#include "core/mysql_options.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

// --- directives ------------------------------------------------------------------------------

void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
  SetEnvironmentVariableA(name, value);
#else
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
#endif
}

// The directives of a text as "name|arg|arg@line", one per directive read.
std::vector<std::string> Directives(const std::string& text,
                                    ApacheConfigReader::Sections sections =
                                        ApacheConfigReader::Sections::Obeyed) {
  std::vector<std::string> seen;
  ApacheConfigReader reader({}, sections);
  reader.OnDirective([&](const ApacheDirective& d) {
    std::string entry(d.name);
    for (const std::string& arg : d.args) entry += "|" + arg;
    seen.push_back(entry + "@" + std::to_string(d.line));
  });
  reader.ReadText(text);
  return seen;
}

TEST(ApacheDirectives, AreSplitAsApacheSplitsThem) {
  const struct {
    const char* text;
    std::vector<std::string> directives;
  } cases[] = {
      {"Listen 80\r\n  # Listen 81\r\n\r\nServerName  a:80  ", {"Listen|80@1", "ServerName|a:80@4"}},
      // Quotes of either kind hold blanks; "\\" is one backslash, and so is an escaped quote
      // inside its quotes; other backslashes stay.
      {"DocumentRoot \"C:/a b/htdocs\" 'x y'", {"DocumentRoot|C:/a b/htdocs|x y@1"}},
      {"Alias \"a\\\"b\" C:\\\\tw\\\\www c:\\tw", {"Alias|a\"b|C:\\tw\\www|c:\\tw@1"}},
      // Lines end at LF, CR LF or a lone CR; a backslash at a line's end continues it.
      {"A 1\rB 2\nC \\\r\n  3 \\\n4\r\nD", {"A|1@1", "B|2@2", "C|3|4@3", "D@6"}},
      // The next line's blanks are kept (not "Listen8084"); a blank behind the backslash ends
      // the line.
      {"Listen\\\n    8084\nA \\ \nB", {"Listen|8084@1", "A|\\@3", "B@4"}},
      // Apache takes a byte-order mark for part of the first line.
      {"\xEF\xBB\xBFListen 80\nListen 81", {"\xEF\xBB\xBFListen|80@1", "Listen|81@2"}},
      // ${X} of a Define, at the time the line is read; undefined, as written.
      {"L ${P}\nDefine P 81\nL ${p}/${Q}\nUnDefine P\nL ${P}",
       {"L|${P}@1", "Define|P|81@2", "L|81/${Q}@3", "UnDefine|P@4", "L|${P}@5"}},
      // Sections: IfModule of a built-in or loaded module, IfDefine of a Define; "!" turns
      // either round; a section inside one skipped is skipped.
      {"<IfModule ssl_module>\nA\n<IfModule !x>\nB\n</IfModule>\n</IfModule>\n"
       "LoadModule ssl_module modules/mod_ssl.so\n<IfModule mod_ssl.c>\nC\n</IfModule>\n"
       "<IfDefine !X>\nD\n</IfDefine>\n<ifmodule MPM_WINNT_MODULE>\nE\n</ifmodule>\n"
       "<VirtualHost *:80>\nF\n</VirtualHost>",
       {"LoadModule|ssl_module|modules/mod_ssl.so@7", "C@9", "D@12", "E@15", "F@18"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Directives(c.text), c.directives) << c.text;
}

// Apache's ${NAME} falls back on the environment it starts with, which is this program's.
TEST(ApacheDirectives, AVariableNoDefineGivesIsTakenFromTheEnvironment) {
  SetVariable("TARN_TEST_PORT", "8085");
  EXPECT_EQ(Directives("Listen ${TARN_TEST_PORT}\nDefine TARN_TEST_PORT 8086\nListen ${TARN_TEST_PORT}"),
            (std::vector<std::string>{"Listen|8085@1", "Define|TARN_TEST_PORT|8086@2", "Listen|8086@3"}));
  SetVariable("TARN_TEST_PORT", nullptr);
  EXPECT_EQ(Directives("Listen ${TARN_TEST_PORT}"), std::vector<std::string>{"Listen|${TARN_TEST_PORT}@1"});
}

TEST(ApacheDirectives, EverySectionCountsWhenAllAreAsked) {
  EXPECT_EQ(Directives("<IfModule none>\nA\n<IfDefine X>\nDefine X 1\n</IfDefine>\n</IfModule>\nB ${X}",
                       ApacheConfigReader::Sections::All),
            (std::vector<std::string>{"A@2", "Define|X|1@4", "B|1@7"}));
}

TEST(ApacheDirectives, ServerRootAndDefinesAsTheyStandAtTheEnd) {
  ApacheConfigReader reader({}, ApacheConfigReader::Sections::Obeyed);
  reader.ReadText("Define SRVROOT \"C:/a\"\nServerRoot \"${SRVROOT}/tw\"\nDefine SRVROOT C:/b\n"
                  "Define GONE 1\nUnDefine GONE\nDefine EMPTY");
  EXPECT_EQ(reader.ServerRoot(), "C:/a/tw");
  EXPECT_EQ(reader.Defined("SRVROOT"), "C:/b");
  EXPECT_EQ(reader.Defined("EMPTY"), "");
  EXPECT_EQ(reader.Defined("GONE"), std::nullopt);
  EXPECT_EQ(reader.Defined("srvroot"), "C:/b");  // as ${srvroot} finds it
}

TEST(MatchesPattern, AsApacheMatchesNames) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {{"*.conf", "a.conf", true},      {"*.conf", "a.CONF", true},
               {"*.conf", "a.conf.bak", false}, {"h?.conf", "h1.conf", true},
               {"h?.conf", "h12.conf", false},  {"[a-c]*", "B.x", true},
               {"[!a-c]*", "b.x", false},       {"[^a-c]*", "d.x", true},
               {"*", "", true},                 {"a*b*c", "axxbyyc", true},
               {"a*b*c", "axxbyy", false},      {"*.conf", ".old.conf", false},
               {".*", ".old", true},            {"[]]x", "]x", true}};
  for (const auto& c : cases)
    EXPECT_EQ(MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// --- the files Includes reach --------------------------------------------------------------------

class IncludedFiles : public testing::Test {
 protected:
  // Writes a file of the bundle, its folders first.
  void Put(const std::string& path, const std::string& text) {
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
      if (!DirectoryExists(dir_.Path(path.substr(0, at)))) dir_.MakeDir(path.substr(0, at));
    dir_.Write(path, text);
  }
  // The files read from httpd.conf on, relative to the bundle, "*" behind those whose ".bak"
  // the same Include would read.
  std::vector<std::string> Read(ApacheConfigReader::Sections sections,
                                const std::string& previousRoot = {}) {
    ApacheConfigReader reader(dir_.Dir(), sections);
    if (!previousRoot.empty()) reader.AlsoTheBundle(previousRoot);
    reader.ReadFile(dir_.Path("apache\\conf\\httpd.conf"));
    std::vector<std::string> files;
    for (const ApacheConfigReader::IncludedFile& f : reader.Included())
      files.push_back(f.path.substr(dir_.Dir().size()) + (f.bakRead ? "*" : ""));
    return files;
  }

  test::TempDir dir_;
};

TEST_F(IncludedFiles, ThroughAnyDefineAndThePreviousFolder) {
  Put("apache\\conf\\httpd.conf",
      "ServerRoot \"/old/tw\"\nDefine VHOSTS \"/old/tw/vhosts\"\n"
      "Include ${VHOSTS}/*.conf\nInclude /old/tw/a.conf\nInclude \"Z:\\\\other\\\\b.conf\"\n"
      "Include E:\\\\was\\\\tw\\\\c.conf\nInclude ../tw/d.conf\n"
      "includeoptional \"./sub dir/../b.conf\"\nInclude /old/tw2/e.conf\n\tINCLUDE f.conf # x\n");
  Put("vhosts\\x.conf", "");
  Put("vhosts\\x.conf.bak", "");
  Put("vhosts\\y.txt", "");
  for (const char* name : {"a.conf", "b.conf", "c.conf", "d.conf", "f.conf"}) Put(name, "");
  Put("sub dir\\x", "");
  const std::vector<std::string> expected = {"vhosts\\x.conf", "a.conf", "c.conf", "b.conf",
                                             "f.conf"};
  EXPECT_EQ(Read(ApacheConfigReader::Sections::All, "E:/was/tw"), expected);
}

TEST_F(IncludedFiles, OnceEachWithWhatWouldReadABackup) {
  Put("apache\\conf\\httpd.conf",
      "Include apache/conf/extra/httpd-ssl.conf\nIncludeOptional apache/conf/sites/\n"
      "Include apache/conf/v*\nInclude apache/conf/extra/httpd-ssl.conf\n"
      "<IfModule none>\nInclude apache/conf/off.conf\n</IfModule>\n");
  Put("apache\\conf\\extra\\httpd-ssl.conf", "Include apache/conf/httpd.conf\n");
  Put("apache\\conf\\sites\\b.conf", "");
  Put("apache\\conf\\sites\\deep\\a.conf", "");
  Put("apache\\conf\\vhosts.conf", "");
  Put("apache\\conf\\off.conf", "");
  EXPECT_EQ(Read(ApacheConfigReader::Sections::Obeyed),
            (std::vector<std::string>{"apache\\conf\\extra\\httpd-ssl.conf",
                                      "apache\\conf\\sites\\b.conf*",
                                      "apache\\conf\\sites\\deep\\a.conf*",
                                      "apache\\conf\\vhosts.conf*"}));
  EXPECT_EQ(Read(ApacheConfigReader::Sections::All).back(), "apache\\conf\\off.conf");
}

// Files that each include all of them: read down every chain, the work grew with the factorial
// of their number (nine took minutes before a start). The readings are bounded.
TEST_F(IncludedFiles, FilesIncludingEachOtherEndSoon) {
  Put("apache\\conf\\httpd.conf", "Include apache/conf/vhosts/*.conf\n");
  for (char n = '1'; n <= '9'; ++n)
    Put(std::string("apache\\conf\\vhosts\\") + n + ".conf",
        std::string("IncludeOptional apache/conf/vhosts/*.conf\nListen 80") + n + "\n");
  for (const auto sections : {ApacheConfigReader::Sections::Obeyed, ApacheConfigReader::Sections::All}) {
    size_t listens = 0;
    ApacheConfigReader reader(dir_.Dir(), sections);
    reader.OnDirective([&](const ApacheDirective& d) { listens += d.name == "Listen"; });
    reader.ReadFile(dir_.Path("apache\\conf\\httpd.conf"));
    EXPECT_EQ(reader.Included().size(), 9u);
    EXPECT_GE(listens, 9u);
    EXPECT_LE(listens, 1024u);
  }
}

// --- MySQL's options -----------------------------------------------------------------------------

// The options a reader takes, as "key=value" ("key" without a value).
std::vector<std::string> Options(const char* text, MySqlReader reader) {
  std::vector<std::string> seen;
  ForEachMySqlOption(text, reader, [&](const MySqlOption& o) {
    seen.push_back(std::string(o.key) + (o.hasValue ? "=" + std::string(o.value) : "") + "@" +
                   std::to_string(o.line));
  });
  return seen;
}

TEST(MySqlOptions, OfTheGroupsEachReaderReads) {
  const char* const text =
      "top=0\n[mysqld]\na=1\n[client]\nb=2\n[ Mariadb ]\nc = \"3 # x\" # y\n[mysqld-8.0]\nd\n"
      "[mysqld_safe]\ne=5\n[mysqld-safe]\nf=6\n[client-server]\ng='7'\n[mariadbd]\n"
      "#h=8\n;i=9\nj=C:\\\\a b\\\\mysql\r[mysqldump]\nk=11\n[server]\nl=12";
  EXPECT_EQ(Options(text, MySqlReader::Server),
            (std::vector<std::string>{"a=1@3", "c=3 # x@7", "d@9", "g=7@15",
                                      "j=C:\\\\a b\\\\mysql@19", "l=12@23"}));
  EXPECT_EQ(Options(text, MySqlReader::Client), (std::vector<std::string>{"b=2@5", "g=7@15"}));
}

TEST(MySqlOptions, TheLastOneCountsUnderEitherSpelling) {
  const auto last = LastMySqlOption("[mysqld]\nbind-address=a\n[mariadb]\nBIND_address = b\n",
                                    MySqlReader::Server, "bind-address");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->value, "b");
  EXPECT_EQ(last->line, 4u);
  EXPECT_FALSE(LastMySqlOption("[client]\nport=1\n", MySqlReader::Server, "port"));
}

}  // namespace
}  // namespace tarn
