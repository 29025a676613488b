// The servers' ports as their configuration files give them, and the text that names a port's
// holder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ports.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

struct ListenCase {
  const char* name;
  const char* conf;
  std::vector<uint16_t> ports;
};

const ListenCase kListenCases[] = {
    {"BarePort", "Listen 80\r\n", {80}},
    {"AllAddresses", "Listen 0.0.0.0:8080\r\n", {8080}},
    {"Ipv6", "Listen [::]:8081\n", {8081}},
    {"Ipv6Loopback", "Listen [::1]:81\n", {81}},
    {"ProtocolAfterThePort", "Listen 127.0.0.1:8443 https\r\n", {8443}},
    {"SeveralInTheirOrderEachOnce",
     "Listen 80\r\nListen 127.0.0.1:443 https\r\nListen [::]:80\r\n", {80, 443}},
    {"IndentedAndAnyCase", "<IfModule x>\r\n    listen\t8000\r\n</IfModule>\r\n", {8000}},
    {"CommentedOutIsNone", "#Listen 8080\r\n  # Listen 81\r\n", {80}},
    {"NoneIsEighty", "ServerRoot \"C:/b/apache\"\r\n", {80}},
    {"EmptyFile", "", {80}},
    {"OtherDirectivesWithTheName", "ListenBacklog 511\r\nListen 8088\r\n", {8088}},
    {"NoFinalLineBreak", "ServerName localhost\nListen 8090", {8090}},
    {"BadPortsAreSkipped", "Listen 0\nListen 70000\nListen http\nListen 8091\n", {8091}},
    {"QuotedArgument", "Listen \"8092\"\n", {8092}},
};

class ListenPorts : public testing::TestWithParam<ListenCase> {};

TEST_P(ListenPorts, AreReadFromEveryListenLine) {
  EXPECT_EQ(ApacheListenPorts(GetParam().conf), GetParam().ports);
}

INSTANTIATE_TEST_SUITE_P(
    HttpdConf, ListenPorts, testing::ValuesIn(kListenCases),
    [](const testing::TestParamInfo<ListenCase>& info) { return std::string(info.param.name); });

struct MySqlCase {
  const char* name;
  const char* ini;
  uint16_t port;
};

const MySqlCase kMySqlCases[] = {
    {"InServerSection", "[mysqld]\r\nport=3307\r\n", 3307},
    {"BlanksAndCase", "[ MySQLd ]\r\n  Port  =  3308  \r\n", 3308},
    {"OtherSectionsDoNotCount", "[client]\r\nport=3310\r\n[mysqld]\r\nbasedir=x\r\n", 3306},
    {"ClientAfterServer", "[mysqld]\r\nport=3311\r\n[client]\r\nport=3312\r\n", 3311},
    {"LastOneWins", "[mysqld]\nport=3313\nport=3314\n", 3314},
    {"CommentsAreSkipped", "[mysqld]\n#port=3315\n;port=3316\nport=3317 # ours\n", 3317},
    {"Quoted", "[mysqld]\nport=\"3318\"\n", 3318},
    {"NotANumber", "[mysqld]\nport=abc\n", 3306},
    {"SimilarKey", "[mysqld]\nport-open-timeout=10\nreport_port=3319\n", 3306},
    {"Empty", "", 3306},
};

class MySqlPorts : public testing::TestWithParam<MySqlCase> {};

TEST_P(MySqlPorts, AreReadFromTheServerSection) {
  EXPECT_EQ(MySqlPort(GetParam().ini), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(
    MyIni, MySqlPorts, testing::ValuesIn(kMySqlCases),
    [](const testing::TestParamInfo<MySqlCase>& info) { return std::string(info.param.name); });

TEST(ServerPorts, ComeFromTheBundlesFilesOrTheirDefaults) {
  test::TempDir dir;
  EXPECT_EQ(ServerPorts(ServerId::Apache, dir.Dir()), std::vector<uint16_t>{80});
  EXPECT_EQ(ServerPorts(ServerId::MySql, dir.Dir()), std::vector<uint16_t>{3306});
  EXPECT_EQ(ServerPorts(ServerId::FtpServ, dir.Dir()), std::vector<uint16_t>{21});

  dir.MakeDir("apache");
  dir.MakeDir("apache\\conf");
  dir.Write("apache\\conf\\httpd.conf", "Listen 8080\r\nListen [::]:8443 https\r\n");
  dir.MakeDir("mysql");
  dir.Write("mysql\\my.ini", "[mysqld]\r\nport=3307\r\n");
  EXPECT_EQ(ServerPorts(ServerId::Apache, dir.Dir()), (std::vector<uint16_t>{8080, 8443}));
  EXPECT_EQ(ServerPorts(ServerId::MySql, dir.Dir()), std::vector<uint16_t>{3307});
}

struct OwnerCase {
  const char* name;
  uint32_t pid;
  const char* text;
};

const TLpModuleInfoArray kProcesses = {
    {0, "System Idle Process"},
    {4, "UNKNOWN"},
    {1234, "C:\\Program Files\\Other\\server.exe"},
    {1500, "UNKNOWN"},
};

const OwnerCase kOwnerCases[] = {
    {"PathOfTheProcess", 1234, "C:\\Program Files\\Other\\server.exe (PID 1234)"},
    {"WindowsItself", 4, "System (PID 4)"},
    {"IdZero", 0, "неизвестный процесс"},
    {"PathUnreadable", 1500, "неизвестный процесс (PID 1500)"},
    {"GoneFromTheTable", 1600, "неизвестный процесс (PID 1600)"},
};

class PortOwner : public testing::TestWithParam<OwnerCase> {};

TEST_P(PortOwner, IsNamedForTheUser) {
  EXPECT_EQ(PortOwnerText(GetParam().pid, kProcesses), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PortOwner, testing::ValuesIn(kOwnerCases),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST(BusyPort, NamesThePortAndItsHolder) {
  EXPECT_EQ(BusyPortText(80, "System (PID 4)"), "Порт 80 занят: System (PID 4)");
}

}  // namespace
}  // namespace tarn
