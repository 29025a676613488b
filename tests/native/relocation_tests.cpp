#include <gtest/gtest.h>

#include <string>

#include "configurator/relocation.h"

namespace tarn {
namespace {

TEST(RelocateRootTest, EachSpellingTakesTheNewRootInItsOwnSpelling) {
  const struct {
    const char* oldRoot;
    const char* newRoot;
    const char* text;
    const char* expected;
  } cases[] = {
      {"C:/old/tw", "D:\\new", "a = \"C:\\old\\tw\\php\\ext\"\r\n", "a = \"D:\\new\\php\\ext\"\r\n"},
      {"C:/old/tw", "D:\\new", "d = C:\\\\old\\\\tw\\\\mysql\\\\data\n", "d = D:\\\\new\\\\mysql\\\\data\n"},
      {"C:/old/tw", "D:\\new", "<Directory \"C:/old/tw/www\">", "<Directory \"D:/new/www\">"},
      {"C:/old/tw", "D:\\new", "x=/old/tw/a;/OLD/TW", "x=/new/a;/new"},
      {"C:/old/tw", "D:\\new", "i = \".;c:\\OLD\\Tw\\pear\"", "i = \".;D:\\new\\pear\""},
      {"C:/old/tw", "D:\\new", "b=C:\\old\\tw\nc=C:\\old\\tw x", "b=D:\\new\nc=D:\\new x"},
      {"C:\\old\\tw\\", "D:\\new\\", "'C:/old/tw'", "'D:/new'"},
      // Another folder, another drive, a folder of the same name elsewhere: all stay.
      {"C:/old/tw", "D:\\new", "e \"C:/old/tw2/x.log\" C:\\old\\twx", "e \"C:/old/tw2/x.log\" C:\\old\\twx"},
      {"C:/old/tw", "D:\\new", "e=E:\\old\\tw\\x E:/x/old/tw C:\\x\\old\\tw", "e=E:\\old\\tw\\x E:/x/old/tw C:\\x\\old\\tw"},
      {"C:/old/tw", "D:\\new", "e=aC:\\old\\tw ${R}/old/tw", "e=aC:\\old\\tw ${R}/old/tw"},
      // A root without a drive was on whichever drive the bundle ran from.
      {"/old/tw", "D:\\new", "x=E:/old/tw/a /old/tw", "x=D:/new/a /new"},
      {"//host/share/tw", "D:\\new", "x=\\\\host\\share\\tw\\a //HOST/share/tw", "x=D:\\new\\a D:/new"},
      {"C:/old/tw", "\\\\h\\s\\new", "x=C:/old/tw/a", "x=//h/s/new/a"},
      // An unquoted section tag ends at its ">".
      {"C:/old/tw", "D:\\new", "<Directory C:/old/tw>", "<Directory D:/new>"},
      // A new root that is a drive's root keeps its separator where the old root stood alone.
      {"C:/old/tw", "E:", "<Directory \"C:/old/tw\"> a=C:\\old\\tw\\x b=/old/tw c=\"/old/tw\"",
       "<Directory \"E:/\"> a=E:\\x b=/ c=\"/\""},
      {"C:/old/tw", "E:\\", "d = C:\\\\old\\\\tw\n", "d = E:\\\\\n"},
      // A drive's root would take every path on the drive; the same root changes nothing.
      {"C:/", "D:\\new", "x=C:/a", "x=C:/a"},
      {"C:/old/tw", "c:\\OLD\\tw", "x=C:/old/tw/a", "x=C:/old/tw/a"},
      {"", "D:\\new", "x=C:/old/tw/a", "x=C:/old/tw/a"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RelocateRoot(c.text, c.oldRoot, c.newRoot), c.expected) << c.oldRoot << " " << c.text;
}

// Relocated values read back as the one new path: quoted where the new folder would cut them.
TEST(RelocateRootInTest, EachServerReadsTheValueWhole) {
  constexpr ValueSyntax kApache = ValueSyntax::Apache, kPhp = ValueSyntax::PhpIni,
                        kMy = ValueSyntax::MyIni;
  const struct {
    ValueSyntax syntax;
    const char* oldRoot;
    const char* newRoot;
    const char* text;
    const char* expected;
  } cases[] = {
      // Apache: the whole argument, as Apache splits arguments; quoted ones stay as they are.
      {kApache, "C:/old/tw", "C:\\John Smith\\tw",
       "DocumentRoot C:/old/tw/htdocs\r\n<Directory C:/old/tw/htdocs>\r\n"
       "Alias /x/ C:/old/tw/x/ # not a comment\r\nErrorLog \"C:/old/tw/logs/e.log\"\r\n"
       "# DocumentRoot C:/old/tw/htdocs\r\n",
       "DocumentRoot \"C:/John Smith/tw/htdocs\"\r\n<Directory \"C:/John Smith/tw/htdocs\">\r\n"
       "Alias /x/ \"C:/John Smith/tw/x/\" # not a comment\r\nErrorLog \"C:/John Smith/tw/logs/e.log\"\r\n"
       "# DocumentRoot C:/John Smith/tw/htdocs\r\n"},
      {kApache, "C:/old/tw", "C:\\a b\\tw", "Alias /x C:\\old\\tw\\x\\\n  ScriptAlias /c/ C:\\\\old\\\\tw\\\\c",
       "Alias /x \"C:\\a b\\tw\\x\\\\\"\n  ScriptAlias /c/ \"C:\\\\a b\\\\tw\\\\c\""},
      {kApache, "C:/old/tw", "D:\\new", "DocumentRoot C:/old/tw/htdocs", "DocumentRoot D:/new/htdocs"},
      // A root without a drive: the URL paths stay, the folders move.
      {kApache, "/www", "C:\\new dir",
       "Alias /www/ \"/www/htdocs/\"\nRewriteBase /www\n<Location /www>\n</Location>\n"
       "Redirect permanent /www http://host/www/\nRedirectMatch /www/(.*) /www/$1\n"
       "ProxyPass /www/ http://localhost:8080/www/\nDocumentRoot /www/htdocs\n",
       "Alias /www/ \"/new dir/htdocs/\"\nRewriteBase /www\n<Location /www>\n</Location>\n"
       "Redirect permanent /www http://host/www/\nRedirectMatch /www/(.*) /www/$1\n"
       "ProxyPass /www/ http://localhost:8080/www/\nDocumentRoot \"/new dir/htdocs\"\n"},
      // php.ini: a value with a character PHP reads as syntax is quoted as PhpIniValue writes.
      {kPhp, "C:/old/tw", "C:\\Program Files (x86)\\tw",
       "extension_dir = C:\\old\\tw\\php\\ext ; ours\ninclude_path = \".;C:\\old\\tw\\pear\"\n"
       "[PATH=C:/old/tw/www]\nx=C:\\old\\tw\\",
       "extension_dir = \"C:\\Program Files (x86)\\tw\\php\\ext\" ; ours\n"
       "include_path = \".;C:\\Program Files (x86)\\tw\\pear\"\n"
       "[PATH=C:/Program Files (x86)/tw/www]\nx=\"C:\\Program Files (x86)\\tw\\\\\""},
      {kPhp, "C:/old/tw", "C:\\${a}\\tw", "x=C:\\old\\tw\\p", "x=\"C:\\\\${a}\\tw\\p\""},
      {kPhp, "C:/old/tw", "C:\\plain\\tw", "x=C:\\old\\tw\\p", "x=C:\\plain\\tw\\p"},
      // my.ini: as MyIniValue writes; "#" and ";" begin comments there.
      {kMy, "C:/old/tw", "C:\\a;b #1\\tw",
       "[mysqld]\ndatadir = C:\\\\old\\\\tw\\\\mysql\\\\data # the data\nbasedir=\"C:/old/tw/mysql\"\n",
       "[mysqld]\ndatadir = \"C:\\\\a;b #1\\\\tw\\\\mysql\\\\data\" # the data\n"
       "basedir=\"C:/a;b #1/tw/mysql\"\n"},
  };
  for (const auto& c : cases) {
    const RelocatedText out = RelocateRootIn(c.text, c.oldRoot, c.newRoot, c.syntax);
    EXPECT_EQ(out.refusedLine, 0u) << c.text;
    EXPECT_EQ(out.text, c.expected) << c.text;
  }
}

TEST(RelocateRootInTest, AValueThatCannotBeQuotedNamesItsLine) {
  const RelocatedText out =
      RelocateRootIn("a\r\nDocumentRoot C:/old/tw/x\r\n", "C:/old/tw", "C:\\a \"b\\tw", ValueSyntax::Apache);
  EXPECT_EQ(out.refusedLine, 2u);
  EXPECT_EQ(out.text, "a\r\nDocumentRoot C:/old/tw/x\r\n");
}

TEST(InsideOneAnotherTest, ANestedOrTheSameFolder) {
  const struct {
    const char* oldRoot;
    const char* newRoot;
    bool nested;
  } cases[] = {{"C:/tw/apache", "C:\\tw", true},   {"/tw/apache", "C:\\tw", true},
               {"C:/", "C:\\tw", true},            {"c:/TW", "C:\\tw\\sub", true},
               {"C:/tw", "C:\\tw", true},          {"C:/tw2", "C:\\tw", false},
               {"D:/tw/apache", "C:\\tw", false},  {"//h/s/tw/a", "\\\\h\\s\\tw", true},
               {"//h/s/tw", "C:\\tw", false},      {"C:/old/tw", "C:\\new\\tw", false}};
  for (const auto& c : cases)
    EXPECT_EQ(InsideOneAnother(c.oldRoot, c.newRoot), c.nested) << c.oldRoot << " " << c.newRoot;
}

TEST(PreviousRootTest, ServerRootThenDefineThenMySqlBaseDir) {
  const struct {
    const char* httpd;
    const char* my;
    const char* expected;
  } cases[] = {
      {"ServerRoot \"C:/old/tw\"\r\n", "", "C:/old/tw"},
      {"Define SRVROOT \"C:/a\"\nserverroot \"${SRVROOT}\"\n", "", "C:/a"},
      {"Define  SRVROOT c:/b # x\n", "[mysqld]\nbasedir=C:\\x\\mysql\n", "c:/b"},
      {"# ServerRoot \"C:/no\"\n", "[mysqld]\nbasedir = \"C:\\\\old\\\\tw\\\\mysql\"\n", "C:\\\\old\\\\tw"},
      {"", "[client]\nbasedir=C:\\x\\mysql\n[mysqld]\nbasedir=/old/tw/mysql/\n", "/old/tw"},
      {"", "[mysqld]\nbasedir=C:\\x\\bin\n", ""},
      {"", "", ""},
      // Apache's and MySQL's own reading: sections Apache skips, a Define read at its line,
      // every group the server reads.
      {"ServerRoot C:/a\n<IfDefine NONE>\nServerRoot C:/z\n</IfDefine>\n", "", "C:/a"},
      {"Define SRVROOT C:/a\nServerRoot ${SRVROOT}\nDefine SRVROOT C:/b\n", "", "C:/a"},
      {"", "[mysqld]\nbasedir=C:/a/mysql\n[mariadb]\nbasedir=C:/m/mysql # x\n", "C:/m"},
  };
  for (const auto& c : cases) EXPECT_EQ(PreviousRoot(c.httpd, c.my), c.expected) << c.httpd << c.my;
}

}  // namespace
}  // namespace tarn
