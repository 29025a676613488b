#include <gtest/gtest.h>

#include <string>

#include "core/ini_key.h"
#include "support/random_profile.h"

namespace tarn {
namespace {

const std::string kMark = "\xEF\xBB\xBF";
const std::string kServerCp1251 = "\xd1\xe5\xf0\xe2\xe5\xf0";  // "Сервер" in code page 1251
// A my.ini saved by an editor as UTF-8.
const std::string kMarkedMyIni = kMark + "[mysqld]\r\nport=3306\r\n\r\n[client]\r\nport=3306\r\n";

enum class Server { Php, MySql };

struct KeyWriteCase {
  const char* name;
  Server server;
  std::string before;
  const char* section;
  const char* key;
  std::string value;
  std::string after;
};

class WriteIniKeyTest : public ::testing::TestWithParam<KeyWriteCase> {};

TEST_P(WriteIniKeyTest, WritesEveryEntryTheServerReadsAndOnlyThose) {
  const KeyWriteCase& c = GetParam();
  const std::string written = c.server == Server::Php
                                  ? WritePhpIniKey(c.before, c.section, c.key, c.value)
                                  : WriteMyIniKey(c.before, c.section, c.key, c.value);
  EXPECT_EQ(written, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteIniKeyTest,
    ::testing::Values(
        // PHP reads entries before any section and in every ordinary one, the last winning.
        KeyWriteCase{"PhpBeforeAnySectionAndInEveryOrdinaryOne", Server::Php,
                     "k=a\r\n[PHP]\r\nk=b\r\n[ffi]\r\nk = c\r\n", "PHP", "k", "v",
                     "k=v\r\n[PHP]\r\nk=v\r\n[ffi]\r\nk = v\r\n"},
        KeyWriteCase{"PhpNotInPathOrHostSections", Server::Php,
                     "[PHP]\nx=1\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n", "PHP",
                     "k", "v",
                     "[PHP]\nx=1\nk=v\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n"},
        KeyWriteCase{"PhpNewSectionAfterALastLineWithoutBreak", Server::Php, "[a]\nx=1", "PHP",
                     "k", "v", "[a]\nx=1\n\n[PHP]\nk=v\n"},
        // MySQL reads every group of the name, and no entry outside one.
        KeyWriteCase{"MySqlEveryGroupOfTheName", Server::MySql,
                     "k=a\n[client]\nk=b\n[mysqld]\nk=c\n[mysqld]\nk=d\n", "mysqld", "k", "v",
                     "k=a\n[client]\nk=b\n[mysqld]\nk=v\n[mysqld]\nk=v\n"},
        KeyWriteCase{"MySqlAddedBelowTheLastEntry", Server::MySql, "[mysqld]\r\nx=1\r\n; end\r\n",
                     "mysqld", "k", "v", "[mysqld]\r\nx=1\r\nk=v\r\n; end\r\n"},
        KeyWriteCase{"EveryRepeatedKey", Server::MySql, "[S]\nK=1\n;K=c\nK=2\n", "S", "K", "9",
                     "[S]\nK=9\n;K=c\nK=9\n"},
        KeyWriteCase{"EveryRepeatedSection", Server::MySql, "[S]\nK=1\n[T]\nK=3\n[s]\nk = 2\n",
                     "S", "K", "9", "[S]\nK=9\n[T]\nK=3\n[s]\nk = 9\n"},
        // None: added to the first section of the name, or in a new section at the end.
        KeyWriteCase{"MissingAddedToTheFirstSection", Server::MySql, "[S]\nA=1\n\n[S]\nB=2\n", "S",
                     "K", "9", "[S]\nA=1\nK=9\n\n[S]\nB=2\n"},
        KeyWriteCase{"MissingOnlyInTheFirstSection", Server::MySql, "[S]\nA=1\n[S]\nK=2\n", "S",
                     "K", "9", "[S]\nA=1\n[S]\nK=9\n"},
        KeyWriteCase{"MissingSectionAdded", Server::MySql, "[T]\nK=1\n", "S", "K", "9",
                     "[T]\nK=1\n\n[S]\nK=9\n"},
        // A new line takes the break of the line it follows: the file's first break, a lone CR,
        // would fuse with the blank line's LF and lose that line.
        KeyWriteCase{"NewKeyAfterLoneCrFile", Server::MySql, "[a]\r[s]\nx=1\n\n[t]\ny=2\n", "s",
                     "k", "v", "[a]\r[s]\nx=1\nk=v\n\n[t]\ny=2\n"},
        KeyWriteCase{"NewSectionAfterLoneCr", Server::MySql, "a=1\n[x]\r", "B", "k", "v",
                     "a=1\n[x]\r\r[B]\rk=v\r"},
        KeyWriteCase{"NewKeyOnLastLineWithoutBreakTakesThePreviousBreak", Server::MySql,
                     "[a]\rx=1\n[s]\ny=1", "s", "k", "v", "[a]\rx=1\n[s]\ny=1\nk=v\n"},
        // The value is written as the bytes given, in whatever encoding the server reads, and a
        // byte-order mark stays in front.
        KeyWriteCase{"BytesAsGivenBehindTheMark", Server::Php,
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\n", "S", "K", kServerCp1251,
                     kMark + "; php.ini\r\n[S]\r\nK=" + kServerCp1251 + "\r\n"},
        KeyWriteCase{"NewKeyAsGivenBehindTheMark", Server::Php,
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\n", "S", "L", "開発",
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\nL=開発\r\n"},
        // The mark is no part of the first line: its section is found, never added again.
        KeyWriteCase{"MarkedKeyOfTheFirstSection", Server::MySql, kMarkedMyIni, "mysqld", "port",
                     "3307", kMark + "[mysqld]\r\nport=3307\r\n\r\n[client]\r\nport=3306\r\n"},
        KeyWriteCase{"MarkedNewKeyOfTheFirstSection", Server::MySql, kMarkedMyIni, "MYSQLD",
                     "bind-address", "3307",
                     kMark + "[mysqld]\r\nport=3306\r\nbind-address=3307\r\n\r\n[client]\r\n"
                             "port=3306\r\n"},
        KeyWriteCase{"MarkedKeyOfALaterSection", Server::MySql, kMarkedMyIni, "client", "port",
                     "3307", kMark + "[mysqld]\r\nport=3306\r\n\r\n[client]\r\nport=3307\r\n"},
        KeyWriteCase{"MarkedNewSection", Server::MySql, kMarkedMyIni, "server", "port", "3307",
                     kMark + "[mysqld]\r\nport=3306\r\n\r\n[client]\r\nport=3306\r\n\r\n[server]\r\n"
                             "port=3307\r\n"},
        KeyWriteCase{"MarkAlone", Server::MySql, kMark, "S", "K", "v", kMark + "[S]\r\nK=v\r\n"},
        KeyWriteCase{"Empty", Server::Php, "", "S", "K", "v", "[S]\r\nK=v\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are not copied one by one: a file of millions of empty lines is written as any other.
TEST(WriteIniKeyTest, FileOfMillionsOfEmptyLinesIsWritten) {
  const std::string empty(16u * 1024 * 1024, '\n');
  const std::string before = "[S]\nK=1\n" + empty;
  EXPECT_EQ(WriteMyIniKey(WriteMyIniKey(before, "S", "K", "2"), "T", "K", "3"),
            "[S]\nK=2\n" + empty + "[T]\nK=3\n");
}

// Random profiles (support/random_profile.h) take random writes in every occurrence. Values begin
// with no blank, as no value quoted for a server does; the same write again then changes nothing.
TEST(WriteIniKeyTest, RandomWritesChangeOnlyTheirOwnLinesAndRepeatAsNoOps) {
  test::RandomProfile random(20261214);
  std::string before;
  for (int write = 0; write < 1000; ++write) {
    if (write % 50 == 0) before = random.File();
    const std::string section = random.Section(), key = random.Key();
    std::string value = random.Value();
    value.erase(0, value.find_first_not_of(" \t"));
    const std::string after = WriteMyIniKey(before, section, key, value);
    SCOPED_TRACE("write " + std::to_string(write) + " [" + section + "] " + key + "=\"" + value +
                 "\" on:\n" + before);
    test::ExpectOnlyItsOwnLines(before, after, section, key, value, true);
    ASSERT_EQ(WriteMyIniKey(after, section, key, value), after)
        << "the same write again changed the file";
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarn
