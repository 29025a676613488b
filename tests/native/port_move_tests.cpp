// A server moved off a port another program holds: the free port chosen, the lines rewritten in
// every file that names the port, the offer in the start's sequence, and the site's links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/config_write.h"
#include "core/control.h"
#include "core/port_move.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using test::FakePlatform;
using test::Lines;
using test::TempDir;

// --- the choice of the port --------------------------------------------------------------------

const IpAddress kLoopback = Ipv4(127, 0, 0, 1);
const IpAddress kOtherAddress = Ipv4(10, 0, 0, 5);
const IpAddress kV4Wildcard = Ipv4(0, 0, 0, 0);

// Both ends of the range count. With no address given, the listeners carry a default IpAddress,
// which blocks a request for the same port at whatever address.
std::vector<PortListener> Taken(uint16_t from, uint16_t to, IpAddress at = {}) {
  std::vector<PortListener> listeners;
  // The counter is wider than a port: as uint16_t it would wrap from 65535 to 0 and the loop would
  // not end if `to` were 65535. Braces refuse a narrowing conversion, hence the cast.
  for (uint32_t port = from; port <= to; ++port)
    listeners.push_back({static_cast<uint16_t>(port), 1234, at});
  return listeners;
}

// One call of ChooseFreePort with its expected answer; a chosen port of 0 means that no port is
// offered.
struct ChoiceCase {
  const char* name;
  ServerId server;
  uint16_t held;
  // Gives the addresses a candidate must be free on. They are taken from the endpoints that ask
  // the held port; endpoints on other ports have no say.
  std::vector<ListenEndpoint> wanted;
  // Ports the server's own files already name. They are passed over even with no listener on them:
  // with 8080 and 8082 configured, Apache gets 8081.
  std::vector<uint16_t> configured;
  std::vector<PortListener> listeners;
  uint16_t chosen;
};

// Apache tries its candidates from 8080 first and, once 8080 to 8099 are taken, counts upward from
// the held port, so 18080 leads to 18081. MySQL starts at 3307 and gives up with 0 when 3306 to
// 3399 are taken, instead of going on to 3400.
const ChoiceCase kChoices[] = {
    {"ApachesFirstCandidateWhenFree", ServerId::Apache, 80, {{{}, 80}}, {80}, {{80, 4}}, 8080},
    {"TakenCandidatePassedOver", ServerId::Apache, 80, {{{}, 80}}, {80},
     {{80, 4}, {8080, 1234}}, 8081},
    // The server asks 127.0.0.1: a listener on every address overlaps it, one on another
    // address does not.
    {"OverlappingWildcardBlocks", ServerId::Apache, 18080, {{kLoopback, 18080}}, {18080},
     {{18080, 9}, {8080, 1234, kV4Wildcard}}, 8081},
    {"ListenerOnAnotherAddressDoesNotBlock", ServerId::Apache, 18080, {{kLoopback, 18080}},
     {18080}, {{18080, 9}, {8080, 1234, kOtherAddress}}, 8080},
    // Only the addresses that ask the held port count: 8080 is the server's own other Listen.
    {"PortTheConfigurationUsesPassedOver", ServerId::Apache, 80, {{{}, 80}, {kLoopback, 8080}},
     {80, 8080, 8082}, {{80, 4}}, 8081},
    {"HeldCandidateIsNoMove", ServerId::Apache, 8080, {{{}, 8080}}, {8080}, {{8080, 4}}, 8081},
    {"AfterTheCandidatesUpwardFromTheHeldPort", ServerId::Apache, 18080, {{{}, 18080}}, {18080},
     Taken(8080, 8099), 18081},
    {"UpwardPastTakenOnes", ServerId::Apache, 18080, {{{}, 18080}}, {18080, 18081},
     [] {
       // Three reasons to pass over a port meet here: 8080 to 8099 have listeners, 18081 is in the
       // configuration, and 18082 gets the listener added below. The first port left above 18080
       // is 18083.
       std::vector<PortListener> l = Taken(8080, 8099);
       l.push_back({18082, 7});
       return l;
     }(),
     18083},
    {"MySqlsFirstCandidate", ServerId::MySql, 3306, {{{}, 3306}}, {}, {{3306, 1234}}, 3307},
    {"MySqlsTakenCandidatesPassedOver", ServerId::MySql, 13306, {{{}, 13306}}, {13306, 3307},
     {{13306, 1}, {3308, 1}}, 3309},
    {"MySqlWithEveryCandidateTaken", ServerId::MySql, 3306, {{{}, 3306}}, {}, Taken(3306, 3399),
     0},
    {"FtpServerIsNotMoved", ServerId::FtpServ, 21, {{{}, 21}}, {}, {{21, 1}}, 0},
};

class PortChoice : public testing::TestWithParam<ChoiceCase> {};

// The choice depends on its arguments alone, so these cases need neither files nor a fake
// platform.
TEST_P(PortChoice, IsTheFirstFreeCandidate) {
  const ChoiceCase& c = GetParam();
  EXPECT_EQ(ChooseFreePort(c.server, c.held, c.wanted, c.configured, c.listeners), c.chosen);
}

// GoogleTest accepts only letters, digits and underscores in a case name and wants each name once
// per suite, which binds the name column of the table.
INSTANTIATE_TEST_SUITE_P(
    Ports, PortChoice, testing::ValuesIn(kChoices),
    [](const testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// --- the rewrite -------------------------------------------------------------------------------

struct Bundle {
  TempDir dir;
  // Parents are made before their children, and the files that the tests write later need these
  // folders to exist.
  Bundle() {
    dir.MakeDir("apache");
    dir.MakeDir("apache\\conf");
    dir.MakeDir("apache\\conf\\extra");
    dir.MakeDir("mysql");
  }
};

// Mixes lines that must move with near misses: 180800 merely begins with the held port, 8443 is
// another port, and the commented Listen is not a directive. The lines end in CRLF, which the
// rewrite has to keep.
const char kHttpd[] =
    "Listen 127.0.0.1:18080\r\n"
    "Listen 443 https\r\n"
    "ServerName localhost:18080\r\n"
    "ServerAlias \"site:18080\" other:180800 third:8443\r\n"
    "# Listen 18080 in a comment stays\r\n"
    "Include apache/conf/extra/vhosts.conf\r\n";
// Ends its lines in LF, unlike httpd.conf, so a rewrite that normalised line ends would show. One
// line names the port twice, and the 18080 in DocumentRoot is part of a path, not a port.
const char kVhosts[] =
    "<VirtualHost *:18080 [::1]:18080>\n"
    "  ServerName site.local:18080\n"
    "  DocumentRoot \"C:/www/18080\"\n"
    "</VirtualHost>\n"
    "<VirtualHost _default_:443>\n"
    "</VirtualHost>\n";

TEST(PortRewrite, ApacheMovesEveryLineOfTheHeldPortInEveryFile) {
  Bundle b;
  b.dir.Write("apache\\conf\\httpd.conf", kHttpd);
  b.dir.Write("apache\\conf\\extra\\vhosts.conf", kVhosts);

  // Each port is listed once, in the order met, although both files name 18080 and 443. The 8443
  // in ServerAlias does not count as a port the server uses.
  EXPECT_EQ(ConfiguredPorts(ServerId::Apache, b.dir.Dir()),
            (std::vector<uint16_t>{18080, 443}));
  // The plan carries the complete new contents of each file, so the rewrite can be compared here
  // without applying it to the disk.
  const ApplyPlan plan = PlanPortMove(ServerId::Apache, b.dir.Dir(), 18080, 8081);
  // Has to be an ASSERT: the checks below index files[0] and files[1], and would read past the end
  // if the plan were shorter. The including file comes before the included one.
  ASSERT_EQ(plan.files.size(), 2u);
  EXPECT_EQ(plan.files[0].newBytes,
                    "Listen 127.0.0.1:8081\r\n"
            "Listen 443 https\r\n"
            "ServerName localhost:8081\r\n"
            "ServerAlias \"site:8081\" other:180800 third:8443\r\n"
            "# Listen 18080 in a comment stays\r\n"
            "Include apache/conf/extra/vhosts.conf\r\n");
  EXPECT_EQ(plan.files[1].newBytes,
            "<VirtualHost *:8081 [::1]:8081>\n"
            "  ServerName site.local:8081\n"
            "  DocumentRoot \"C:/www/18080\"\n"
            "</VirtualHost>\n"
            "<VirtualHost _default_:443>\n"
            "</VirtualHost>\n");
  EXPECT_EQ(plan.heading, "Apache: порт 18080 → 8081");
  // Changes are counted by line, not by occurrence: three in httpd.conf (Listen, ServerName,
  // ServerAlias) and two in vhosts.conf, where the VirtualHost line with its two addresses counts
  // once.
  EXPECT_EQ(plan.changes.size(), 5u);
  EXPECT_EQ(plan.files[0].backupName, "apache\\conf\\httpd.conf.bak");
  // conf/extra/*.conf would not read vhosts.conf.bak, so it has its copy too.
  EXPECT_EQ(plan.files[1].backupName, "apache\\conf\\extra\\vhosts.conf.bak");
}

// Port 80 is only Apache's default here and stands in no line, so there is nothing to rewrite and
// no Listen is added. MySQL differs: for it a default port does get written into my.ini.
TEST(PortRewrite, ApacheWithoutTheHeldPortPlansNothing) {
  Bundle b;
  b.dir.Write("apache\\conf\\httpd.conf", "ServerName localhost\r\n");
  EXPECT_TRUE(PlanPortMove(ServerId::Apache, b.dir.Dir(), 80, 8080).files.empty());
}

// The new port is 3307 in each case; the rows vary the held port and what my.ini says about it.
struct MyIniCase {
  const char* name;
  uint16_t held;
  std::string before, after;
};

// Spacing, quotes and the trailing comment survive the change of number. [mysqldump] keeps 13306
// although it equals the held port, and [mysqld-8.0] keeps its different 3310. When the held port
// is the default 3306 and no line names it, a port line is added at the end of [mysqld], and of
// [client] too unless that group has a port of its own.
const MyIniCase kMyInis[] = {
    {"EveryGroupThatNamesTheHeldPort", 13306,
     "[client]\r\nport=13306\r\n[mysqld]\r\nport = 13306\r\n[mariadb]\r\nport=\"13306\" # here\r\n"
     "[mysqldump]\r\nport=13306\r\n[mysqld-8.0]\r\nport=3310\r\n",
     "[client]\r\nport=3307\r\n[mysqld]\r\nport = 3307\r\n[mariadb]\r\nport=\"3307\" # here\r\n"
     "[mysqldump]\r\nport=13306\r\n[mysqld-8.0]\r\nport=3310\r\n"},
    {"DefaultPortWrittenWhereNoneIs", 3306, "[client]\r\n[mysqld]\r\nbasedir=C:/b/mysql\r\n",
     "[client]\r\nport=3307\r\n[mysqld]\r\nbasedir=C:/b/mysql\r\nport=3307\r\n"},
    {"ClientsOwnPortKept", 3306, "[client]\r\nport=3310\r\n[mysqld]\r\n",
     "[client]\r\nport=3310\r\n[mysqld]\r\nport=3307\r\n"},
};

class MyIniRewrite : public testing::TestWithParam<MyIniCase> {};

// Checks the plan only; the file on disk is left as written, and applying the plan is covered by
// the offer tests.
TEST_P(MyIniRewrite, MovesThePortWhereTheServerAndItsClientsReadIt) {
  const MyIniCase& c = GetParam();
  Bundle b;
  b.dir.Write("mysql\\my.ini", c.before);
  const ApplyPlan plan = PlanPortMove(ServerId::MySql, b.dir.Dir(), c.held, 3307);
  ASSERT_EQ(plan.files.size(), 1u);
  // Compared byte for byte, so a lost CRLF or a reordered line fails as surely as a wrong port.
  EXPECT_EQ(plan.files[0].newBytes, c.after);
  EXPECT_EQ(plan.files[0].backupName, "mysql\\my.ini.bak");
}

INSTANTIATE_TEST_SUITE_P(
    Ports, MyIniRewrite, testing::ValuesIn(kMyInis),
    [](const testing::TestParamInfo<MyIniCase>& info) { return std::string(info.param.name); });

// --- the offer in a start ----------------------------------------------------------------------

const std::string kOther = "C:\\Program Files\\Other\\server.exe";

// The base is built first, so dir exists when control asks for its path, and platform is declared
// before control because control is constructed from it. Tests go on changing platform afterwards,
// and Start sees those changes.
struct OfferBundle : Bundle {
  FakePlatform platform;
  ServerControl control{platform, dir.Dir()};
  OfferBundle() {
    platform.processes = {{1234, kOther}};
    dir.Write("mysql\\my.ini", "[client]\r\nport=13306\r\n[mysqld]\r\nport=13306\r\n");
    // The same process holds both the configured port and MySQL's first candidate 3307, so the
    // offer has to name 3308.
    platform.listeners = {{13306, 1234}, {3307, 1234}};
  }
  // Builds the fake's record of the message box. The failure text comes from the server's own
  // table entry, so rewording it there does not break these tests; the tail holds the question and
  // the box's caption and flags.
  std::string Box(const std::string& tail) const {
    return "box " + std::string(Info(ServerId::MySql).launchFailure) + "\nПорт 13306 занят: " +
           kOther + " (PID 1234)" + tail;
  }
};

TEST(PortOffer, YesMovesTheServerLogsTheChangeAndStartsIt) {
  OfferBundle b;
  b.platform.boxAnswers = {kIdYes};
  b.platform.launches = {{40}};
  b.control.Start(ServerId::MySql);

  // The order matters as much as the entries: the question comes before the launch, and no second
  // box appears. Comparing the whole list also catches an extra call.
  const std::vector<std::string> expected{
      "table", "table",
      b.Box("\n\nПеренести MySQL на свободный порт 3308 и запустить? [Ошибка, 36]"),
      "launch " + b.control.ServerPath(ServerId::MySql) + " args[ --standalone]", "table"};
  EXPECT_EQ(Lines(b.platform.calls), Lines(expected));
  EXPECT_TRUE(b.control.IsRunning(ServerId::MySql));
  EXPECT_EQ(b.dir.Read("mysql\\my.ini"), "[client]\r\nport=3308\r\n[mysqld]\r\nport=3308\r\n");
  // The backup holds the bytes from before the move, under the name that the plan gave it.
  EXPECT_EQ(b.dir.Read("mysql\\my.ini.bak"),
            "[client]\r\nport=13306\r\n[mysqld]\r\nport=13306\r\n");
  const std::string log = b.dir.Read("ravelto.log");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test; the rest of the heading line is not compared.
  EXPECT_EQ(log.rfind("=== ", 0), 0u) << log;
  EXPECT_NE(log.find("  MySQL: порт 13306 → 3308\r\n"
                     "mysql\\my.ini, строка 2: port=13306 → port=3308\r\n"
                     "mysql\\my.ini, строка 4: port=13306 → port=3308\r\n"
                     "mysql\\my.ini, резервная копия: mysql\\my.ini.bak\r\n"
                     "Контрольная сумма mysql\\my.ini.bak: "),
            std::string::npos)
      << log;
}

// The question itself must leave no trace: after a No there is no launch, my.ini is unchanged, and
// neither a backup nor a log exists.
TEST(PortOffer, NoChangesNothingAndStartsNothing) {
  OfferBundle b;
  b.platform.boxAnswers = {kIdNo};
  b.control.Start(ServerId::MySql);

  const std::vector<std::string> expected{
      "table", "table",
      b.Box("\n\nПеренести MySQL на свободный порт 3308 и запустить? [Ошибка, 36]"), "table"};
  EXPECT_EQ(Lines(b.platform.calls), Lines(expected));
  EXPECT_FALSE(b.control.IsRunning(ServerId::MySql));
  EXPECT_EQ(b.dir.Read("mysql\\my.ini"), "[client]\r\nport=13306\r\n[mysqld]\r\nport=13306\r\n");
  EXPECT_FALSE(b.dir.Exists("mysql\\my.ini.bak"));
  EXPECT_FALSE(b.dir.Exists("ravelto.log"));
}

TEST(PortOffer, AFileThatCannotBeWrittenIsShownAndNothingStarts) {
  OfferBundle b;
  // The base constructor has already written the file, so it becomes read-only with its contents
  // in place and the failure comes only when the move is applied.
  b.dir.MakeReadOnly("mysql\\my.ini");
  b.platform.boxAnswers = {kIdYes};
  b.control.Start(ServerId::MySql);

  // The five calls are two table reads, the offer, the error box and a last table read. ASSERT
  // protects the indexing below.
  ASSERT_EQ(b.platform.calls.size(), 5u) << Lines(b.platform.calls);
  // Only the start of the message is compared, up to the file's full path; whatever follows the
  // path is left open.
  EXPECT_EQ(b.platform.calls[3].rfind("box Unable to write to " + b.dir.Dir() + "mysql\\my.ini", 0),
            0u)
      << b.platform.calls[3];
  EXPECT_EQ(b.platform.calls[4], "table");
  EXPECT_FALSE(b.control.IsRunning(ServerId::MySql));
  EXPECT_EQ(b.dir.Read("mysql\\my.ini"), "[client]\r\nport=13306\r\n[mysqld]\r\nport=13306\r\n");
  // A failed move must not leave a backup behind for a change that did not happen.
  EXPECT_FALSE(b.dir.Exists("mysql\\my.ini.bak"));
}

// Apache's init hook runs before the question, which it may answer by rewriting the
// configuration; a move that lets Apache start leaves the hosts as the hook made them.
TEST(PortOffer, YesStartsApacheBetweenItsHooksAsEver) {
  // Uses the plain Bundle, because OfferBundle sets up MySQL's files and listeners.
  Bundle b;
  FakePlatform platform;
  ServerControl control{platform, b.dir.Dir()};
  b.dir.Write("apache\\conf\\httpd.conf", "Listen 18080\r\nServerName localhost:18080\r\n");
  platform.processes = {{1234, kOther}};
  platform.listeners = {{18080, 1234}, {8080, 1234}};
  platform.boxAnswers = {kIdYes};
  platform.launches = {{40}};
  control.Start(ServerId::Apache);

  // The hook runs once, ahead of the table reads and the question, and is not run again after the
  // move. The launch and its pause follow the answer.
  const std::vector<std::string> expected{
      "run-and-wait php\\php.exe -n etc\\init_vh.php", "table", "table",
      "box " + std::string(Info(ServerId::Apache).launchFailure) + "\nПорт 18080 занят: " + kOther +
          " (PID 1234)\n\nПеренести Apache на свободный порт 8081 и запустить? [Ошибка, 36]",
      "launch " + control.ServerPath(ServerId::Apache), "pause 500", "table"};
  EXPECT_EQ(Lines(platform.calls), Lines(expected));
  EXPECT_EQ(b.dir.Read("apache\\conf\\httpd.conf"), "Listen 8081\r\nServerName localhost:8081\r\n");
}

// --- the site's links --------------------------------------------------------------------------

struct LinkCase {
  const char* name;
  std::vector<ListenEndpoint> listens;
  const char* address;
};

const LinkCase kLinks[] = {
    {"Port80AsToday", {{{}, 80}}, "http://localhost/phpMyAdmin"},
    {"AnotherPortOnEveryAddress", {{{}, 8081}}, "http://localhost:8081/phpMyAdmin"},
    {"LoopbackPort", {{kOtherAddress, 80}, {kLoopback, 8080}}, "http://localhost:8080/phpMyAdmin"},
    {"Port80ForLocalhostBesideAnother", {{kLoopback, 8080}, {kV4Wildcard, 80}},
     "http://localhost/phpMyAdmin"},
    {"NoneForLocalhost", {{kOtherAddress, 8080}}, "http://localhost/phpMyAdmin"},
};

class SiteLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(SiteLinks, FollowApachesPortForLocalhost) {
  EXPECT_EQ(LocalSiteAddress(GetParam().listens, "/phpMyAdmin"), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Ports, SiteLinks, testing::ValuesIn(kLinks),
    [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
