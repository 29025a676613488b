// The servers' ports as their configuration files give them, and the text that names a port's
// holder.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/fileio.h"
#include "core/ports.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

// An endpoint as a test names it: "" for every address, otherwise as ParseIpAddress reads it.
ListenEndpoint At(const char* address, uint16_t port) { return {ParseIpAddress(address), port}; }

// Any is the expected family both for text that means every address and for text that is no
// address, so a caller cannot tell the two apart by family.
struct AddressCase {
  const char* text;
  IpFamily family;
  // IPv4 addresses use the first four bytes and leave the other twelve zero.
  std::array<uint8_t, 16> bytes;
};

// Brackets are optional and a zone such as %4 is dropped. A double colon fills the gap with zero
// groups, may occur once, and must stand for at least one group: seven groups before it pass with
// the eighth as 0, eight groups fail. A dotted tail fills the last four bytes. Numbers over 255,
// groups of more than four hex digits and IPv4 text without exactly four parts are refused.
const AddressCase kAddressCases[] = {
    {"127.0.0.1", IpFamily::V4, {127, 0, 0, 1}},
    {"0.0.0.0", IpFamily::V4, {}},
    {"192.168.1.5", IpFamily::V4, {192, 168, 1, 5}},
    {"::", IpFamily::V6, {}},
    {"[::]", IpFamily::V6, {}},
    {"::1", IpFamily::V6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"[::1]", IpFamily::V6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"fe80::1%4", IpFamily::V6, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"2001:db8:0:0:0:0:2:1", IpFamily::V6,
     {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1}},
    {"::ffff:10.0.0.1", IpFamily::V6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 0, 0, 1}},
    {"*", IpFamily::Any, {}},
    {"", IpFamily::Any, {}},
    {"localhost", IpFamily::Any, {}},
    {"256.0.0.1", IpFamily::Any, {}},
    {"1.2.3", IpFamily::Any, {}},
    {"1.2.3.4.5", IpFamily::Any, {}},
    {"1::2::3", IpFamily::Any, {}},
    {"1:2:3:4:5:6:7:8:9", IpFamily::Any, {}},
    {"12345::", IpFamily::Any, {}},
    {"1:2:3:4:5:6:7:8::", IpFamily::Any, {}},
    {"1:2:3:4:5:6:7::", IpFamily::V6, {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 0}},
};

class Addresses : public testing::TestWithParam<AddressCase> {};

// The bytes are compared for refused text as well, so a parse that fails halfway, as for 1::2::3,
// must still give sixteen zero bytes.
TEST_P(Addresses, AreReadAsTheSystemWritesThem) {
  const IpAddress address = ParseIpAddress(GetParam().text);
  EXPECT_EQ(address.family, GetParam().family);
  EXPECT_EQ(address.bytes, GetParam().bytes);
}

// Without a name generator GoogleTest numbers these cases by position, so a row inserted in the
// middle renumbers those after it. Texts such as :: could not serve as case names.
INSTANTIATE_TEST_SUITE_P(Text, Addresses, testing::ValuesIn(kAddressCases));

// Sets the bytes directly rather than through ParseIpAddress, so the listener side of the overlap
// cases does not depend on the parser.
IpAddress V6(std::array<uint8_t, 16> bytes) {
  IpAddress address;
  address.family = IpFamily::V6;
  address.bytes = bytes;
  return address;
}

// A row of the system's table against what a server asks for; the case is the row.
struct OverlapCase {
  const char* name;
  // Port, process id and address, in that order. The id is 7 in each row, as it has no part in the
  // outcome.
  PortListener listener;
  // Built with At, so a host name arrives as family Any, just as it would from a configuration
  // file.
  ListenEndpoint wanted;
  bool blocks;
};

const IpAddress kV6Any = V6({});
const IpAddress kV6Loopback = V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
const IpAddress kMappedLoopback = V6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1});

const OverlapCase kOverlapCases[] = {
    {"OtherPort", {81, 7, Ipv4(0, 0, 0, 0)}, At("", 80), false},
    {"BarePortTakesEveryV4", {80, 7, Ipv4(192, 168, 1, 5)}, At("", 80), true},
    {"BarePortTakesEveryV6", {80, 7, kV6Loopback}, At("", 80), true},
    {"V4WildcardHeld", {80, 7, Ipv4(0, 0, 0, 0)}, At("127.0.0.1", 80), true},
    {"V4WildcardAsked", {80, 7, Ipv4(127, 0, 0, 1)}, At("0.0.0.0", 80), true},
    {"SameV4", {80, 7, Ipv4(127, 0, 0, 1)}, At("127.0.0.1", 80), true},
    {"OtherV4", {80, 7, Ipv4(192, 168, 1, 5)}, At("127.0.0.1", 80), false},
    {"OtherLoopbackV4", {8080, 7, Ipv4(127, 0, 0, 2)}, At("127.0.0.1", 8080), false},
    {"DualStackTakesV4", {80, 7, kV6Any}, At("127.0.0.1", 80), true},
    {"DualStackTakesV4Wildcard", {80, 7, kV6Any}, At("0.0.0.0", 80), true},
    {"V6LoopbackLeavesV4", {80, 7, kV6Loopback}, At("127.0.0.1", 80), false},
    {"V6LoopbackLeavesV4Wildcard", {80, 7, kV6Loopback}, At("0.0.0.0", 80), false},
    {"V4WildcardLeavesV6", {80, 7, Ipv4(0, 0, 0, 0)}, At("[::1]", 80), false},
    {"V4WildcardLeavesV6Wildcard", {80, 7, Ipv4(0, 0, 0, 0)}, At("[::]", 80), false},
    {"V6WildcardHeld", {80, 7, kV6Any}, At("[::1]", 80), true},
    {"V6WildcardAsked", {80, 7, kV6Loopback}, At("[::]", 80), true},
    {"SameV6", {80, 7, kV6Loopback}, At("[::1]", 80), true},
    {"OtherV6", {80, 7, kV6Loopback}, At("[fe80::1]", 80), false},
    {"MappedIsItsV4", {80, 7, kMappedLoopback}, At("127.0.0.1", 80), true},
    {"MappedLeavesOtherV4", {80, 7, kMappedLoopback}, At("127.0.0.2", 80), false},
    {"UnknownHolderTakesAll", {80, 7, IpAddress{}}, At("127.0.0.1", 80), true},
    {"HostNameAskedTakesAll", {80, 7, Ipv4(127, 0, 0, 1)}, At("localhost", 80), true},
};

class Overlap : public testing::TestWithParam<OverlapCase> {};

// A wrong true would report a conflict that does not exist, and a wrong false would miss one, so
// the table holds rows for both outcomes within each family.
TEST_P(Overlap, BlocksOnlyWhereTheBindWouldFail) {
  EXPECT_EQ(Blocks(GetParam().listener, GetParam().wanted), GetParam().blocks);
}

INSTANTIATE_TEST_SUITE_P(
    TcpTableRows, Overlap, testing::ValuesIn(kOverlapCases),
    [](const testing::TestParamInfo<OverlapCase>& info) { return std::string(info.param.name); });

// The text is handed over directly, with no file behind it, so Include lines are left to the tree
// cases further down.
struct ListenCase {
  const char* name;
  const char* conf;
  // Order counts in the comparison: endpoints appear in the order of their Listen lines.
  std::vector<ListenEndpoint> listens;
};

// When no usable Listen is found the result is port 80 on every address, which is why many rows
// expect 80 without naming it. A repeated endpoint is dropped, yet 80 and [::]:80 stay separate.
// Sections are judged in reading order: a LoadModule or Define counts only for lines below it and
// only if its own section is active, and an active section inside an inactive one stays inactive.
// A Listen whose ${NAME} has no value yet is skipped like a bad port.
const ListenCase kListenCases[] = {
    {"BarePort", "Listen 80\r\n", {At("", 80)}},
    {"AllAddresses", "Listen 0.0.0.0:8080\r\n", {At("0.0.0.0", 8080)}},
    {"Ipv6", "Listen [::]:8081\n", {At("::", 8081)}},
    {"Ipv6Loopback", "Listen [::1]:81\n", {At("::1", 81)}},
    {"Ipv4Address", "Listen 192.168.1.5:80\n", {At("192.168.1.5", 80)}},
    {"StarIsEveryAddress", "Listen *:80\n", {At("", 80)}},
    {"ProtocolAfterThePort", "Listen 127.0.0.1:8443 https\r\n", {At("127.0.0.1", 8443)}},
    {"SeveralInTheirOrderEachOnce",
     "Listen 80\r\nListen 127.0.0.1:443 https\r\nListen [::]:80\r\nListen 80\r\n",
     {At("", 80), At("127.0.0.1", 443), At("::", 80)}},
    {"IndentedAndAnyCase",
     "<IfModule mpm_winnt_module>\r\n    listen\t8000\r\n</IfModule>\r\n", {At("", 8000)}},
    {"CommentedOutIsNone", "#Listen 8080\r\n  # Listen 81\r\n", {At("", 80)}},
    {"NoneIsEighty", "ServerRoot \"C:/b/apache\"\r\n", {At("", 80)}},
    {"EmptyFile", "", {At("", 80)}},
    {"OtherDirectivesWithTheName", "ListenBacklog 511\r\nListen 8088\r\n", {At("", 8088)}},
    {"NoFinalLineBreak", "ServerName localhost\nListen 8090", {At("", 8090)}},
    {"BadPortsAreSkipped", "Listen 0\nListen 70000\nListen http\nListen [::1]\nListen 8091\n",
     {At("", 8091)}},
    {"QuotedArgument", "Listen \"8092\"\n", {At("", 8092)}},
    {"ModuleNotLoaded", "<IfModule ssl_module>\r\nListen 443\r\n</IfModule>\r\nListen 80\r\n",
     {At("", 80)}},
    {"ModuleLoaded",
     "LoadModule ssl_module modules/mod_ssl.so\r\n<IfModule ssl_module>\r\nListen 443\r\n"
     "</IfModule>\r\n",
     {At("", 443)}},
    {"ModuleBySourceName",
     "LoadModule ssl_module modules/mod_ssl.so\r\n<IfModule mod_ssl.c>\r\nListen 443\r\n"
     "</IfModule>\r\n",
     {At("", 443)}},
    {"ModuleLoadedOnlyAfterTheSection",
     "<IfModule ssl_module>\r\nListen 443\r\n</IfModule>\r\n"
     "LoadModule ssl_module modules/mod_ssl.so\r\n",
     {At("", 80)}},
    {"ModuleNegated",
     "<IfModule !ssl_module>\r\nListen 8080\r\n</IfModule>\r\n<IfModule !mpm_winnt_module>\r\n"
     "Listen 8081\r\n</IfModule>\r\n",
     {At("", 8080)}},
    {"CoreBuiltIn", "<IfModule core.c>\r\nListen 8082\r\n</IfModule>\r\n", {At("", 8082)}},
    {"LoadModuleInAFalseSectionLoadsNothing",
     "<IfDefine NOSSL>\r\nLoadModule ssl_module modules/mod_ssl.so\r\n</IfDefine>\r\n"
     "<IfModule ssl_module>\r\nListen 443\r\n</IfModule>\r\n",
     {At("", 80)}},
    {"Defined",
     "Define SSL\r\n<IfDefine SSL>\r\nListen 443\r\n</IfDefine>\r\n<IfDefine !SSL>\r\n"
     "Listen 8443\r\n</IfDefine>\r\n",
     {At("", 443)}},
    {"NotDefined",
     "<IfDefine SSL>\r\nListen 443\r\n</IfDefine>\r\n<IfDefine !SSL>\r\nListen 8443\r\n"
     "</IfDefine>\r\n",
     {At("", 8443)}},
    {"UnDefined", "Define SSL\r\nUnDefine SSL\r\n<IfDefine SSL>\r\nListen 443\r\n</IfDefine>\r\n",
     {At("", 80)}},
    {"NestedFalseInsideTrue",
     "LoadModule ssl_module modules/mod_ssl.so\r\n<IfModule ssl_module>\r\n  <IfDefine SSL>\r\n"
     "    Listen 443\r\n  </IfDefine>\r\n  Listen 8443\r\n</IfModule>\r\nListen 80\r\n",
     {At("", 8443), At("", 80)}},
    {"NestedTrueInsideFalse",
     "<IfModule ssl_module>\r\n<IfModule core.c>\r\nListen 443\r\n</IfModule>\r\nListen 444\r\n"
     "</IfModule>\r\nListen 80\r\n",
     {At("", 80)}},
    {"OtherSectionsDoNotHide",
     "<VirtualHost *:80>\r\nServerName x\r\n</VirtualHost>\r\n<IfVersion >= 2.4>\r\n"
     "Listen 8083\r\n</IfVersion>\r\n",
     {At("", 8083)}},
    {"ContinuedLine", "Listen \\\r\n  8084\r\n", {At("", 8084)}},
    // ${NAME} takes the value of the Defines above it, in Apache's order.
    {"DefinedPort", "Define PORT 8080\r\nListen ${PORT}\r\n", {At("", 8080)}},
    {"DefinedAddressAndPort",
     "Define ADDR 127.0.0.1\r\nDefine PORT \"8085\"\r\nListen ${ADDR}:${PORT}\r\n",
     {At("127.0.0.1", 8085)}},
    {"DefinedOnlyAfterTheListen", "Listen ${PORT}\r\nDefine PORT 8080\r\n", {At("", 80)}},
    {"RedefinedBetweenListens",
     "Define PORT 8086\r\nListen ${PORT}\r\nDefine PORT 8087\r\nListen ${PORT}\r\n",
     {At("", 8086), At("", 8087)}},
    {"UnDefinedBeforeTheListen",
     "Define PORT 8086\r\nUnDefine PORT\r\nListen ${PORT}\r\nListen 8088\r\n", {At("", 8088)}},
    {"DefinedInAFalseSectionIsNot",
     "<IfModule ssl_module>\r\nDefine PORT 8443\r\n</IfModule>\r\nListen ${PORT}\r\n",
     {At("", 80)}},
};

class ListenPorts : public testing::TestWithParam<ListenCase> {};

// Where a row expects only port 80, the default and a real Listen 80 look alike, so rows that must
// prove a line was read use another port.
TEST_P(ListenPorts, AreReadFromEveryListenLine) {
  EXPECT_EQ(ApacheListens(GetParam().conf), GetParam().listens);
}

INSTANTIATE_TEST_SUITE_P(
    HttpdConf, ListenPorts, testing::ValuesIn(kListenCases),
    [](const testing::TestParamInfo<ListenCase>& info) { return std::string(info.param.name); });

// A bundle's Apache configuration spread over files, as a table: each case's files are written
// into a fresh bundle (paths relative to it), then its endpoints read.
struct ConfigFile {
  // Written with backslashes and relative to the bundle's folder; the folders in it are created by
  // the test.
  const char* path;
  const char* text;
};

struct TreeCase {
  const char* name;
  // Written to disk in this order. The wildcard row lists b.conf before a.conf, so the expected
  // 8001, 8002 shows sorting by name rather than by creation.
  std::vector<ConfigFile> files;
  std::vector<ListenEndpoint> listens;
};

// Reading starts at this file; any other file counts only if an Include leads to it.
const char* const kHttpd = "apache\\conf\\httpd.conf";
const char* const kSsl = "apache\\conf\\extra\\httpd-ssl.conf";

// An included file is read at the place of its Include, so its endpoints fall between those around
// it and its Defines hold for the lines that follow. An absolute path below the declared
// ServerRoot, such as C:/b, is looked up in the bundle although the bundle lies elsewhere. Paths
// that leave the bundle and files that do not exist are skipped without stopping the rest. A file
// that includes itself, with either separator, is not entered again, or the reading would not end.
const TreeCase kTreeCases[] = {
    // ServerRoot is the bundle's folder (ravelto writes it so): a relative path starts there.
    {"IncludeFromServerRoot",
     {{kHttpd, "Listen 80\r\nInclude apache/conf/extra/httpd-ssl.conf\r\n"},
      {kSsl, "Listen 443\r\n"}},
     {At("", 80), At("", 443)}},
    {"RelativeToTheBundleNotToItsApacheFolder",
     {{kHttpd, "Include conf/extra/httpd-ssl.conf\r\nInclude conf/extra/other.conf\r\n"},
      {"conf\\extra\\httpd-ssl.conf", "Listen 443\r\n"},
      {"apache\\conf\\extra\\other.conf", "Listen 8443\r\n"}},
     {At("", 443)}},
    {"IncludeWithBackslashesAndQuotes",
     {{kHttpd, "Include \"apache\\conf\\extra\\httpd-ssl.conf\"\r\n"}, {kSsl, "Listen 443\r\n"}},
     {At("", 443)}},
    {"WildcardInNameOrderDotFilesLeftOut",
     {{kHttpd, "IncludeOptional apache/conf/vhosts/*.conf\r\n"},
      {"apache\\conf\\vhosts\\b.conf", "Listen 8002\r\n"},
      {"apache\\conf\\vhosts\\a.conf", "Listen 8001\r\n"},
      {"apache\\conf\\vhosts\\c.txt", "Listen 8003\r\n"},
      {"apache\\conf\\vhosts\\.old.conf", "Listen 8004\r\n"}},
     {At("", 8001), At("", 8002)}},
    {"WildcardSetsAndCase",
     {{kHttpd, "Include apache/conf/vhosts/site[0-9]?.CONF\r\n"},
      {"apache\\conf\\vhosts\\site1a.conf", "Listen 8011\r\n"},
      {"apache\\conf\\vhosts\\sitex1.conf", "Listen 8012\r\n"}},
     {At("", 8011)}},
    {"WildcardInAFolderPart",
     {{kHttpd, "Include apache/conf/sites/*/port.conf\r\n"},
      {"apache\\conf\\sites\\two\\port.conf", "Listen 8102\r\n"},
      {"apache\\conf\\sites\\one\\port.conf", "Listen 8101\r\n"}},
     {At("", 8101), At("", 8102)}},
    {"FolderMatchedAtTheEndReadWhole",
     {{kHttpd, "Include apache/conf/site*\r\n"},
      {"apache\\conf\\sites\\a.conf", "Listen 8501\r\n"},
      {"apache\\conf\\site.conf", "Listen 8502\r\n"}},
     {At("", 8502), At("", 8501)}},  // in name order: site.conf, then the folder sites
    {"FolderReadWhole",
     {{kHttpd, "Include apache/conf/parts/\r\n"},
      {"apache\\conf\\parts\\a.conf", "Listen 8201\r\n"},
      {"apache\\conf\\parts\\sub\\b.conf", "Listen 8202\r\n"}},
     {At("", 8201), At("", 8202)}},
    {"AbsoluteUnderServerRoot",
     {{kHttpd, "ServerRoot \"C:/b\"\r\nInclude C:/b/apache/conf/extra/httpd-ssl.conf\r\n"},
      {kSsl, "Listen 443\r\n"}},
     {At("", 443)}},
    {"DefineInThePath",
     {{kHttpd, "Define SRVROOT \"C:/b\"\r\nServerRoot \"${SRVROOT}\"\r\n"
               "Include ${SRVROOT}/apache/conf/extra/httpd-ssl.conf\r\n"},
      {kSsl, "Listen 443\r\n"}},
     {At("", 443)}},
    {"ElsewhereInTheBundle",
     {{kHttpd, "Include shared/listen.conf\r\n"}, {"shared\\listen.conf", "Listen 8301\r\n"}},
     {At("", 8301)}},
    {"OutsideTheBundleIsNotRead",
     {{kHttpd, "Listen 80\r\nInclude ../outside.conf\r\nInclude C:/other/conf/x.conf\r\n"}},
     {At("", 80)}},
    {"MissingFileIsSkipped",
     {{kHttpd, "Include apache/conf/extra/none.conf\r\nListen 81\r\n"}}, {At("", 81)}},
    {"FileIncludingItselfIsReadOnce",
     {{kHttpd, "Listen 80\r\nInclude apache/conf/httpd.conf\r\n"}}, {At("", 80)}},
    {"FileIncludingItselfInEitherSeparatorIsReadOnce",
     {{kHttpd, "Listen 80\r\nInclude apache\\conf\\httpd.conf\r\nInclude apache/conf/httpd.conf\r\n"},
      {"apache\\conf\\extra\\a.conf", "Include apache\\conf\\extra\\a.conf\r\nListen 81\r\n"}},
     {At("", 80)}},
    {"IncludeInAModuleNotLoadedIsNotFollowed",
     {{kHttpd, "<IfModule ssl_module>\r\nInclude apache/conf/extra/httpd-ssl.conf\r\n</IfModule>\r\n"
               "Listen 80\r\n"},
      {kSsl, "Listen 443\r\n"}},
     {At("", 80)}},
    {"IncludeInALoadedModule",
     {{kHttpd, "LoadModule ssl_module modules/mod_ssl.so\r\nListen 80\r\n"
               "<IfModule ssl_module>\r\nInclude apache/conf/extra/httpd-ssl.conf\r\n</IfModule>\r\n"},
      {kSsl, "Listen 443\r\n"}},
     {At("", 80), At("", 443)}},
    {"PortDefinedInAnIncludedFile",
     {{kHttpd, "Include apache/conf/extra/ports.conf\r\nListen ${PORT}\r\n"},
      {"apache\\conf\\extra\\ports.conf", "Define PORT 8089\r\n"}},
     {At("", 8089)}},
    {"PortDefinedInAnIncludedFileAfterTheListen",
     {{kHttpd, "Listen ${PORT}\r\nInclude apache/conf/extra/ports.conf\r\nListen 8090\r\n"},
      {"apache\\conf\\extra\\ports.conf", "Define PORT 8089\r\n"}},
     {At("", 8090)}},
    {"PortDefinedInHttpdConfUsedInAnIncludedFile",
     {{kHttpd, "Define SSLPORT 8443\r\nInclude apache/conf/extra/httpd-ssl.conf\r\n"},
      {kSsl, "Listen ${SSLPORT}\r\n"}},
     {At("", 8443)}},
    {"QuotedPathWithABlank",
     {{kHttpd, "Include \"apache/conf/extra/my ssl.conf\"\r\n"},
      {"apache\\conf\\extra\\my ssl.conf", "Listen 443\r\n"}},
     {At("", 443)}},
    {"DefinedInAnIncludedFile",
     {{kHttpd,
       "Include apache/conf/extra/httpd-ssl.conf\r\n<IfDefine SSL>\r\nListen 443\r\n</IfDefine>\r\n"},
      {kSsl, "Define SSL\r\n"}},
     {At("", 443)}},
};

class ApacheTree : public testing::TestWithParam<TreeCase> {};

// Each row gets its own temporary folder, so files of one case cannot be picked up by a wildcard
// in another.
TEST_P(ApacheTree, ListensAsApacheReadsIt) {
  test::TempDir dir;
  for (const ConfigFile& file : GetParam().files) {
    // Its folders first, outermost first.
    const std::string path = file.path;
    // Stops at each backslash and takes the path up to it: apache\conf\httpd.conf yields apache,
    // then apache\conf. The file name has no backslash after it and so is not made a folder.
    // Searching from at + 1 steps past the one just found.
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 1))
      if (!DirectoryExists(dir.Path(path.substr(0, at)))) dir.MakeDir(path.substr(0, at));
    dir.Write(path, file.text);
  }
  // Goes through ServerListens, which finds httpd.conf below the folder it is given, so the file
  // layout is tested along with the parsing.
  EXPECT_EQ(ServerListens(ServerId::Apache, dir.Dir()), GetParam().listens);
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, ApacheTree, testing::ValuesIn(kTreeCases),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// Stands outside the table because the real absolute path of a temporary folder is known only when
// the test runs.
TEST(ApacheTree, AbsoluteIncludeReadsTheBundleOnly) {
  test::TempDir dir;
  // A second real folder: its listen.conf exists and can be read, so the absence of 8402 shows
  // that the path was refused, not that the file was not found.
  test::TempDir elsewhere;
  dir.MakeDir("apache");
  dir.MakeDir("apache\\conf");
  dir.MakeDir("shared");
  dir.Write("shared\\listen.conf", "Listen 8401\r\n");
  elsewhere.Write("listen.conf", "Listen 8402\r\n");
  // No ServerRoot is declared, so the first path has to be recognised as lying in the bundle by
  // the bundle's actual folder. The quotes keep each path one argument even if it contains a
  // blank.
  dir.Write(kHttpd, "Include \"" + dir.Path("shared\\listen.conf") + "\"\r\nInclude \"" +
                        elsewhere.Path("listen.conf") + "\"\r\n");
  EXPECT_EQ(ServerListens(ServerId::Apache, dir.Dir()), std::vector<ListenEndpoint>{At("", 8401)});
}

struct MySqlCase {
  const char* name;
  const char* ini;
  // An empty list means that the server opens no port at all, as with skip-networking; an absent
  // setting gives 3306 instead.
  std::vector<ListenEndpoint> listens;
};

const MySqlCase kMySqlCases[] = {
    {"InServerSection", "[mysqld]\r\nport=3307\r\n", {At("", 3307)}},
    {"BlanksAndCase", "[ MySQLd ]\r\n  Port  =  3308  \r\n", {At("", 3308)}},
    {"OtherSectionsDoNotCount",
     "[client]\r\nport=3310\r\nbind-address=127.0.0.1\r\n[mysqld]\r\nbasedir=x\r\n",
     {At("", 3306)}},
    {"ClientAfterServer", "[mysqld]\r\nport=3311\r\n[client]\r\nport=3312\r\n", {At("", 3311)}},
    {"LastOneWins", "[mysqld]\nport=3313\nport=3314\n", {At("", 3314)}},
    {"CommentsAreSkipped", "[mysqld]\n#port=3315\n;port=3316\nport=3317 # ours\n", {At("", 3317)}},
    {"Quoted", "[mysqld]\nport=\"3318\"\n", {At("", 3318)}},
    {"NotANumber", "[mysqld]\nport=abc\n", {At("", 3306)}},
    {"SimilarKey", "[mysqld]\nport-open-timeout=10\nreport_port=3319\n", {At("", 3306)}},
    {"Empty", "", {At("", 3306)}},
    {"ServerGroup", "[server]\nport=3320\n", {At("", 3320)}},
    {"MariaDbGroup", "[mariadb]\nport=3321\n", {At("", 3321)}},
    {"VersionedGroup", "[mysqld-8.0]\nport=3322\n", {At("", 3322)}},
    {"VersionedMariaDbGroup", "[mariadb-10.6]\nport=3323\n", {At("", 3323)}},
    {"GroupLikeAVersionedOne", "[mysqld-safe]\nport=3324\n[mysqldump]\nport=3325\n",
     {At("", 3306)}},
    {"LaterGroupWins", "[mysqld]\nport=3326\n[mariadb]\nport=3327\n", {At("", 3327)}},
    {"BindAddress", "[mysqld]\nbind-address=127.0.0.1\nport=3328\n", {At("127.0.0.1", 3328)}},
    {"BindAddressWithUnderscore", "[mysqld]\nbind_address = 192.168.1.5\n",
     {At("192.168.1.5", 3306)}},
    {"BindAddressIpv6", "[mysqld]\nbind-address=::1\n", {At("::1", 3306)}},
    {"BindAddressEverything", "[mysqld]\nbind-address=*\n", {At("", 3306)}},
    {"BindAddressDualStack", "[mysqld]\nbind-address=::\n", {At("", 3306)}},
    {"BindAddressV4Wildcard", "[mysqld]\nbind-address=0.0.0.0\n", {At("0.0.0.0", 3306)}},
    {"BindAddressList", "[mysqld]\nbind-address=127.0.0.1, ::1\n",
     {At("127.0.0.1", 3306), At("::1", 3306)}},
    {"BindAddressHostName", "[mysqld]\nbind-address=localhost\n", {At("", 3306)}},
    {"SkipNetworking", "[mysqld]\nport=3329\nskip-networking\n", {}},
    {"SkipNetworkingOff", "[mysqld]\nskip_networking=OFF\n", {At("", 3306)}},
};

class MySqlPorts : public testing::TestWithParam<MySqlCase> {};

// The group may be named in mixed case and with blanks, as in [ MySQLd ], and keys are matched
// whole, so report_port and port-open-timeout do not set the port.
TEST_P(MySqlPorts, AreReadFromTheServerSections) {
  EXPECT_EQ(MySqlListens(GetParam().ini), GetParam().listens);
}

INSTANTIATE_TEST_SUITE_P(
    MyIni, MySqlPorts, testing::ValuesIn(kMySqlCases),
    [](const testing::TestParamInfo<MySqlCase>& info) { return std::string(info.param.name); });

// Runs in two stages on one folder: first with no configuration files at all, where each server
// answers with its default port, then with files written.
TEST(ServerPorts, ComeFromTheBundlesFilesOrTheirDefaults) {
  test::TempDir dir;
  EXPECT_EQ(ServerListens(ServerId::Apache, dir.Dir()), std::vector<ListenEndpoint>{At("", 80)});
  EXPECT_EQ(ServerListens(ServerId::MySql, dir.Dir()), std::vector<ListenEndpoint>{At("", 3306)});
  // The FTP server's port is checked only in the empty folder; no file is written for it in this
  // test.
  EXPECT_EQ(ServerListens(ServerId::FtpServ, dir.Dir()), std::vector<ListenEndpoint>{At("", 21)});

  dir.MakeDir("apache");
  dir.MakeDir("apache\\conf");
  dir.Write("apache\\conf\\httpd.conf", "Listen 8080\r\nListen [::]:8443 https\r\n");
  dir.MakeDir("mysql");
  dir.Write("mysql\\my.ini", "[mysqld]\r\nport=3307\r\n");
  // With a Listen present the default 80 disappears from the result. The parentheses around the
  // vector are needed because the macro would otherwise split its arguments at the comma between
  // the two endpoints.
  EXPECT_EQ(ServerListens(ServerId::Apache, dir.Dir()),
            (std::vector<ListenEndpoint>{At("", 8080), At("::", 8443)}));
  EXPECT_EQ(ServerListens(ServerId::MySql, dir.Dir()), std::vector<ListenEndpoint>{At("", 3307)});
}

struct OwnerCase {
  const char* name;
  uint32_t pid;
  const char* text;
};

// Ids 4 and 1500 both have UNKNOWN where a path would be, and id 0 has a name; the cases below
// show that the three are treated differently. Id 1600 is left out on purpose for the last case.
const TLpModuleInfoArray kProcesses = {
    {0, "System Idle Process"},
    {4, "UNKNOWN"},
    {1234, "C:\\Program Files\\Other\\server.exe"},
    {1500, "UNKNOWN"},
};

// Id 4 is named System although its entry says UNKNOWN, and id 0 gives the unknown-process text
// without a number despite having a name. An unreadable path and an id that is no longer in the
// table end in the same wording, with the PID kept so that the user can still look the process up.
const OwnerCase kOwnerCases[] = {
    {"PathOfTheProcess", 1234, "C:\\Program Files\\Other\\server.exe (PID 1234)"},
    {"WindowsItself", 4, "System (PID 4)"},
    {"IdZero", 0, "неизвестный процесс"},
    {"PathUnreadable", 1500, "неизвестный процесс (PID 1500)"},
    {"GoneFromTheTable", 1600, "неизвестный процесс (PID 1600)"},
};

class PortOwner : public testing::TestWithParam<OwnerCase> {};

// The process list is passed in rather than read from the system, so the result does not depend on
// what runs on the test machine.
TEST_P(PortOwner, IsNamedForTheUser) {
  EXPECT_EQ(PortOwnerText(GetParam().pid, kProcesses), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, PortOwner, testing::ValuesIn(kOwnerCases),
    [](const testing::TestParamInfo<OwnerCase>& info) { return std::string(info.param.name); });

TEST(BusyPort, NamesThePortAndItsHolder) {
  // The holder comes in as finished text and is placed after the port unchanged, so PortOwnerText
  // has to run first; together they form the line that the box of a failed start shows.
  EXPECT_EQ(BusyPortText(80, "System (PID 4)"), "Порт 80 занят: System (PID 4)");
}

}  // namespace
}  // namespace tarn
