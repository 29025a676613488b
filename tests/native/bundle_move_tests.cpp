// A moved bundle: the folder the servers' settings name, against AppDir, and the question
// before a start that offers ravelto to correct them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/bundle_move.h"
#include "core/control.h"
#include "core/server_encodings.h"
#include "core/text.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::FakePlatform;
using test::Lines;

// --- the folder the settings name --------------------------------------------------------------

struct RootCase {
  const char* name;
  ServerId server;
  const char* text;  // nullptr: no file
  const char* root;  // "": none
  ServerFacts facts = {};  // the bundle's; by default its mysqld.exe reads the ANSI code page
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class ConfiguredRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(ConfiguredRootTest, IsTheFolderTheServerReads) {
  const RootCase& c = GetParam();
  test::TempDir dir;
  for (const char* folder : {"apache", "apache\\conf", "mysql"}) dir.MakeDir(folder);
  if (c.text)
    dir.Write(c.server == ServerId::Apache ? "apache\\conf\\httpd.conf" : "mysql\\my.ini", c.text);
  FakePlatform platform;
  platform.serverFacts[dir.Dir()] = c.facts;
  EXPECT_EQ(ConfiguredRoot(platform, dir.Dir(), c.server), c.root);
}

constexpr ServerId kApacheConf = ServerId::Apache;
constexpr ServerId kMyIni = ServerId::MySql;
constexpr ServerFacts kUtf8Mysqld{std::nullopt, true, kFirstBuildWithUtf8CodePage};
constexpr ServerFacts kUtf8MysqldOnOlderWindows{std::nullopt, true,
                                                kFirstBuildWithUtf8CodePage - 1};

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfiguredRootTest,
    ::testing::Values(
        RootCase{"Quoted", kApacheConf, "ServerRoot \"C:/x/tw\"\r\n", "C:/x/tw"},
        RootCase{"BlanksAroundAndInside", kApacheConf, "  ServerRoot   \"C:/a b/tw\"  \r\n",
                 "C:/a b/tw"},
        RootCase{"SrvRootAbove", kApacheConf,
                 "Define SRVROOT \"C:/y\"\r\nServerRoot \"${SRVROOT}\"\r\n", "C:/y"},
        RootCase{"SrvRootUnquotedWithTail", kApacheConf,
                 "Define SRVROOT C:/p\nServerRoot ${SRVROOT}/tw\n", "C:/p/tw"},
        RootCase{"SrvRootBelowIsNotYetDefined", kApacheConf,
                 "ServerRoot \"${SRVROOT}\"\nDefine SRVROOT \"C:/y\"\n", "${SRVROOT}"},
        RootCase{"OtherVariableIsNotSrvRoot", kApacheConf,
                 "Define SRVROOTX \"C:/q\"\nServerRoot \"${SRVROOT}\"", "${SRVROOT}"},
        RootCase{"LastOneCountsAnyCaseCommentsNot", kApacheConf,
                 "#ServerRoot \"C:/z\"\nServerRoot C:/a\nserverroot 'C:/b'\n# ServerRoot C:/c\n",
                 "C:/b"},
        RootCase{"LongerDirectiveIsAnother", kApacheConf, "ServerRootX \"C:/z\"\nListen 80\n", ""},
        RootCase{"NoHttpdConf", kApacheConf, nullptr, ""},
        RootCase{"InASectionApacheSkips", kApacheConf,
                 "ServerRoot C:/a\n<IfDefine NONE>\nServerRoot C:/z\n</IfDefine>\n", "C:/a"},
        RootCase{"ContinuedAndCarriageReturnsAlone", kApacheConf,
                 "ServerRoot C:/a\rServerRoot \\\r  \"C:/c d/tw\"\r", "C:/c d/tw"},
        RootCase{"DoubledBackslashes", kMyIni, "[mysqld]\r\nbasedir=C:\\\\old\\\\tw\\\\mysql\r\n",
                 "C:\\old\\tw"},
        RootCase{"QuotedWithComment", kMyIni,
                 "[mysqld]\nbasedir = \"C:/Program Files/tw/mysql\" # c\n",
                 "C:\\Program Files\\tw"},
        RootCase{"UnquotedWithBlanks", kMyIni, "[mysqld]\nbasedir = C:\\Program Files\\tw\\mysql \n",
                 "C:\\Program Files\\tw"},
        RootCase{"ShareKeepsItsPair", kMyIni, "[mysqld]\nbasedir=//srv/share/tw/mysql\n",
                 "\\\\srv\\share\\tw"},
        RootCase{"LastOfEveryMysqldGroupAnyCase", kMyIni,
                 "[mysqld]\nbasedir=C:/a/mysql\n[client]\nbasedir=C:/c/mysql\n[MySQLd]\n"
                 "BASEDIR=/b/MySQL\n",
                 "\\b"},
        RootCase{"EveryGroupTheServerReads", kMyIni,
                 "[mysqld]\nbasedir=C:/a/mysql\n[mariadb]\nbasedir=C:/m/tw/mysql\n", "C:\\m\\tw"},
        RootCase{"OtherGroupOnly", kMyIni, "[client]\nbasedir=C:/a/mysql\n", ""},
        RootCase{"NoMysqlTail", kMyIni, "[mysqld]\nbasedir=C:/a/mariadb\n", ""},
        // A bundle at a drive's root.
        RootCase{"DriveRoot", kMyIni, "[mysqld]\nbasedir=D:/mysql\n", "D:\\"},
        RootCase{"DriveRootUnixStyle", kMyIni, "[mysqld]\nbasedir=/mysql\n", "\\"},
        RootCase{"HostWithoutShare", kMyIni, "[mysqld]\nbasedir=//mysql\n", ""},
        // In the encoding MySQL reads: its code page (1251 here, "Папка" its bytes CF E0 EF EA
        // E0), UTF-8 only where its manifest asks for that and Windows honours it.
        RootCase{"AnsiMysqld", kMyIni, "[mysqld]\nbasedir=C:/\xcf\xe0\xef\xea\xe0/tw/mysql\n",
                 "C:\\Папка\\tw"},
        RootCase{"Utf8Mysqld", kMyIni, "[mysqld]\nbasedir=C:/Папка/tw/mysql\n", "C:\\Папка\\tw",
                 kUtf8Mysqld},
        RootCase{"Utf8MysqldOnOlderWindows", kMyIni,
                 "[mysqld]\nbasedir=\"C:\\\\\xcf\xe0\xef\xea\xe0\\\\tw\\\\mysql\"\n",
                 "C:\\Папка\\tw", kUtf8MysqldOnOlderWindows},
        // Saved as UTF-8 by an editor: MySQL reads the bytes in its code page all the same.
        RootCase{"Utf8TextForAnAnsiMysqld", kMyIni, "[mysqld]\nbasedir=C:/Папка/tw/mysql\n",
                 "C:\\РџР°РїРєР°\\tw"},
        RootCase{"Commented", kMyIni, "[mysqld]\n#basedir=C:/a/mysql\n", ""},
        RootCase{"NoMyIni", kMyIni, nullptr, ""},
        RootCase{"FtpServerHasNone", ServerId::FtpServ, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the folder against AppDir -----------------------------------------------------------------

struct MoveCase {
  const char* name;
  const char* appDir;
  const char* root;
  const char* from;  // nullptr: not a move
  std::map<std::string, std::string> drives = {};
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

class MoveOfTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveOfTest, NamesTheOldFolderOnlyWhenItIsAnother) {
  const MoveCase& c = GetParam();
  FakePlatform platform;
  platform.drives = c.drives;
  const BundleMove move = MoveOf(platform, c.root, c.appDir, "apache\\conf\\httpd.conf");
  EXPECT_EQ(move.from, c.from ? c.from : "");
  if (!c.from) return;
  std::string to = c.appDir;
  if (to.size() > 3) to.pop_back();
  EXPECT_EQ(move.to, to);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveOfTest,
    ::testing::Values(
        MoveCase{"ForwardSlashes", "C:\\new\\tw\\", "C:/old/tw", "C:\\old\\tw"},
        MoveCase{"Backslashes", "C:\\new\\tw\\", "C:\\old\\tw\\", "C:\\old\\tw"},
        MoveCase{"OtherDrive", "C:\\new\\tw\\", "D:/new/tw", "D:\\new\\tw"},
        MoveCase{"Share", "C:\\new\\tw\\", "//srv/share/tw", "\\\\srv\\share\\tw"},
        MoveCase{"UnixStyleOtherFolderOnTheDrive", "E:\\new\\tw\\", "/old/tw", "E:\\old\\tw"},
        MoveCase{"SameFolder", "C:\\new\\tw\\", "C:/new/tw", nullptr},
        MoveCase{"OtherLetterCase", "C:\\new\\tw\\", "c:\\NEW\\TW\\", nullptr},
        MoveCase{"UnixStyleSameFolder", "C:\\new\\tw\\", "/new/tw", nullptr},
        MoveCase{"UnixStyleShareSameFolder", "\\\\srv\\share\\tw\\", "//srv/share/tw", nullptr},
        MoveCase{"DriveRoot", "C:\\", "C:/", nullptr},
        // A folder inside the bundle or around it is no earlier place of it.
        MoveCase{"ItsOwnApacheFolder", "C:\\tw\\", "C:/tw/apache", nullptr},
        MoveCase{"UnixStyleItsOwnApacheFolder", "C:\\tw\\", "/TW/apache", nullptr},
        MoveCase{"AFolderAroundIt", "C:\\tw\\sub\\", "C:/tw", nullptr},
        MoveCase{"ANameThatOnlyBeginsAlike", "C:\\tw\\", "C:/tw2", "C:\\tw2"},
        MoveCase{"UnixStyleDriveRootToAFolder", "E:\\new\\tw\\", "\\", "E:\\"},
        MoveCase{"UnixStyleDriveRootSame", "E:\\", "\\", nullptr},
        // A substituted drive: the root names the real place, AppDir the letter.
        MoveCase{"FinalPathEqual", "S:\\tw\\", "C:/real/tw", nullptr, {{"S:", "C:\\real"}}},
        MoveCase{"RelativeNamesNoPlace", "C:\\new\\tw\\", "apache", nullptr},
        MoveCase{"UndefinedVariable", "C:\\new\\tw\\", "${SRVROOT}", nullptr},
        MoveCase{"Empty", "C:\\new\\tw\\", "", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The file system is asked only where the texts differ, each time with a bound: a previous
// place that gives no answer in time (a share that is gone) counts as moved, and the bundle's
// own place is then not asked.
TEST(MoveOfReach, AsksTheSystemOnlyWhereTheTextsDifferAndNeverWithoutABound) {
  FakePlatform platform;
  platform.drives = {{"S:", "C:\\real"}};
  EXPECT_EQ(MoveOf(platform, "c:/NEW/tw", "C:\\new\\tw\\", "apache\\conf\\httpd.conf").from, "");
  EXPECT_EQ(MoveOf(platform, "E:/", "E:\\", "apache\\conf\\httpd.conf").from, "");
  EXPECT_TRUE(platform.boundedAsked.empty()) << platform.boundedAsked.front();

  EXPECT_EQ(MoveOf(platform, "C:/real/tw", "S:\\tw\\", "mysql\\my.ini").from, "");
  EXPECT_EQ(platform.boundedAsked, (std::vector<std::string>{"C:\\real\\tw\\mysql\\my.ini 2000",
                                                             "S:\\tw\\mysql\\my.ini 2000"}));

  platform.boundedAsked.clear();
  platform.unanswered = {"\\\\gone\\share\\tw\\mysql\\my.ini"};
  EXPECT_EQ(MoveOf(platform, "//gone/share/tw", "S:\\tw\\", "mysql\\my.ini").from,
            "\\\\gone\\share\\tw");
  EXPECT_EQ(platform.boundedAsked,
            std::vector<std::string>{"\\\\gone\\share\\tw\\mysql\\my.ini 2000"});
  EXPECT_TRUE(platform.calls.empty()) << platform.calls.front();
}

// --- the question before a start ---------------------------------------------------------------
// The bundle is a real folder (its files are read as the panel reads them); the system is the
// fake. Only the boxes, ravelto's run and the launches are compared.

constexpr const char* kMovedHttpd = "ServerRoot \"C:/old/tw\"\r\n";
constexpr const char* kMovedMyIni = "[mysqld]\r\nbasedir=C:\\\\old\\\\tw\\\\mysql\r\n";
constexpr unsigned kQuestion = kMbYesNo | kMbIconQuestion;
constexpr unsigned kNote = kMbOk | kMbIconInformation;

struct StartCase {
  const char* name;
  const char* httpdConf;  // nullptr: none; "<to>" stands for the bundle's folder
  const char* myIni;
  bool ravelto;
  std::vector<int> answers;
  std::function<void(ServerControl&)> act;
  std::vector<std::string> effects;  // "<dir>" and "<to>" (the folder without its separator)
  const char* folder = "";  // the bundle's inside the temporary one; "": that one
  ServerFacts facts = {};
  TextEncoding myIniIn = TextEncoding::Utf8;  // what my.ini's text is written in
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const std::string kAsk = "box Папка Tarnwick перенесена из C:\\old\\tw в <to>. Исправить пути в "
                         "настройках серверов сейчас? [Tarnwick, " + std::to_string(kQuestion) +
                         "]";
const std::string kRunRavelto = "run-shown \"<dir>ravelto.exe\" -a";
const std::string kApache = "launch <dir>apache\\bin\\httpd.exe";
const std::string kMySql = "launch <dir>mysql\\bin\\mysqld.exe args[ --standalone]";
const std::string kFtp = "launch <dir>ftpserv\\SlimFTPd.exe dir[<dir>ftpserv\\]";

void StartApache(ServerControl& c) { c.Start(ServerId::Apache); }
void StartMySql(ServerControl& c) { c.Start(ServerId::MySql); }
void StartApacheThenMySql(ServerControl& c) {
  c.Start(ServerId::Apache);
  c.Start(ServerId::MySql);
  c.Start(ServerId::Apache);
}

const StartCase kStartCases[] = {
    {"YesRunsRaveltoAndWaitsThenStarts", kMovedHttpd, kMovedMyIni, true, {kIdYes},
     StartApacheThenMySql, {kAsk, kRunRavelto, kApache, kMySql, kApache}},
    {"NoStartsAndAsksNoMoreForEitherServer", kMovedHttpd, kMovedMyIni, true, {kIdNo},
     StartApacheThenMySql, {kAsk, kApache, kMySql, kApache}},
    {"MySqlAsksByItsBasedir", nullptr, kMovedMyIni, true, {kIdNo},
     [](ServerControl& c) { c.Start(ServerId::MySql); }, {kAsk, kMySql}},
    {"StartAllAsksOnce", kMovedHttpd, kMovedMyIni, true, {kIdNo},
     [](ServerControl& c) { c.StartAll(); }, {kAsk, kApache, kMySql, kFtp}},
    {"WithoutRaveltoSaysSoAndStarts", kMovedHttpd, nullptr, false, {},
     StartApacheThenMySql,
     {"box Папка Tarnwick перенесена из C:\\old\\tw в <to>. Чтобы исправить пути, запустите "
      "ravelto.exe из новой папки. [Tarnwick, " + std::to_string(kNote) + "]",
      kApache, kMySql, kApache}},
    // The folder without its final separator: Apache reads \" as a quote inside the quotes.
    {"SameFolderAsksNothing", "ServerRoot \"<to>\"\r\n", nullptr, true, {},
     StartApache, {kApache}},
    {"NoHttpdConfAsksNothing", nullptr, nullptr, true, {}, StartApache, {kApache}},
    {"NoServerRootAsksNothing", "Listen 80\r\n", nullptr, true, {}, StartApache, {kApache}},
    // my.ini as ravelto writes it in a folder beyond ASCII, in the encoding MySQL reads.
    {"FolderBeyondAsciiInTheAnsiCodePageAsksNothing", nullptr,
     "[mysqld]\r\nbasedir=<to>\\mysql\r\n", true, {}, StartMySql, {kMySql}, "Папка", {},
     TextEncoding::Ansi},
    {"FolderBeyondAsciiInUtf8ForAUtf8MysqldAsksNothing", nullptr,
     "[mysqld]\r\nbasedir=<to>\\mysql\r\n", true, {}, StartMySql, {kMySql}, "Папка",
     kUtf8Mysqld, TextEncoding::Utf8},
};

class MovedBundleStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(MovedBundleStart, AsksOnceBeforeTheStart) {
  const StartCase& c = GetParam();
  test::TempDir dir;
  const std::string inside = *c.folder ? std::string(c.folder) + "\\" : "";
  if (*c.folder) dir.MakeDir(c.folder);
  const std::string bundle = dir.Dir() + inside;
  std::string to = ReplaceAll(bundle, "/", "\\");
  to.pop_back();
  const auto expand = [&](std::string text) {
    return ReplaceAll(ReplaceAll(text, "<dir>", bundle), "<to>", to);
  };
  for (const char* folder : {"apache", "apache\\conf", "mysql"}) dir.MakeDir(inside + folder);
  if (c.httpdConf) dir.Write(inside + "apache\\conf\\httpd.conf", expand(c.httpdConf));
  if (c.myIni) {
    const std::optional<std::string> bytes = Encode(expand(c.myIni), c.myIniIn);
    ASSERT_TRUE(bytes) << "my.ini cannot be written in its encoding";
    dir.Write(inside + "mysql\\my.ini", *bytes);
  }
  if (c.ravelto) dir.Write(inside + "ravelto.exe", "");

  FakePlatform platform;
  platform.serverFacts[bundle] = c.facts;
  platform.boxAnswers.assign(c.answers.begin(), c.answers.end());
  // ravelto corrects the folder while the panel waits: the start reads what it wrote.
  platform.Nested(expand(kRunRavelto), [&] {
    dir.Write(inside + "apache\\conf\\httpd.conf", expand("ServerRoot \"<to>\"\r\n"));
    platform.Log("ravelto wrote");
  });
  ServerControl control(platform, bundle);
  c.act(control);

  std::vector<std::string> expected, seen;
  for (const std::string& effect : c.effects) {
    expected.push_back(expand(effect));
    if (effect == kRunRavelto) expected.push_back("ravelto wrote");
  }
  for (const std::string& call : platform.calls)
    if (call.rfind("box", 0) == 0 || call.rfind("run-shown", 0) == 0 ||
        call.rfind("launch", 0) == 0 || call == "ravelto wrote")
      seen.push_back(call);
  EXPECT_EQ(Lines(expected), Lines(seen));
}

INSTANTIATE_TEST_SUITE_P(Cases, MovedBundleStart, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
