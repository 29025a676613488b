#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/ini_key.h"
#include "core/lines.h"
#include "core/profile.h"
#include "core/text.h"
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
  InsertedLines inserted;  // as the write tells it
};

class WriteIniKeyTest : public ::testing::TestWithParam<KeyWriteCase> {};

TEST_P(WriteIniKeyTest, WritesEveryEntryTheServerReadsAndOnlyThose) {
  const KeyWriteCase& c = GetParam();
  InsertedLines inserted{99, 99};
  const std::string written =
      c.server == Server::Php ? WritePhpIniKey(c.before, c.section, c.key, c.value, &inserted)
                              : WriteMyIniKey(c.before, c.section, c.key, c.value, &inserted);
  EXPECT_EQ(written, c.after);
  EXPECT_EQ(inserted.after, c.inserted.after);
  EXPECT_EQ(inserted.count, c.inserted.count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteIniKeyTest,
    ::testing::Values(
        // PHP reads entries before any section and in every ordinary one, the last winning.
        KeyWriteCase{"PhpBeforeAnySectionAndInEveryOrdinaryOne", Server::Php,
                     "k=a\r\n[PHP]\r\nk=b\r\n[ffi]\r\nk = c\r\n", "PHP", "k", "v",
                     "k=v\r\n[PHP]\r\nk=v\r\n[ffi]\r\nk = v\r\n", {0, 0}},
        KeyWriteCase{"PhpNotInPathOrHostSections", Server::Php,
                     "[PHP]\nx=1\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n", "PHP",
                     "k", "v",
                     "[PHP]\nx=1\nk=v\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n",
                     {2, 1}},
        KeyWriteCase{"PhpNewSectionAfterALastLineWithoutBreak", Server::Php, "[a]\nx=1", "PHP",
                     "k", "v", "[a]\nx=1\n\n[PHP]\nk=v\n", {2, 3}},
        // MySQL reads every group of the name, and no entry outside one.
        KeyWriteCase{"MySqlEveryGroupOfTheName", Server::MySql,
                     "k=a\n[client]\nk=b\n[mysqld]\nk=c\n[mysqld]\nk=d\n", "mysqld", "k", "v",
                     "k=a\n[client]\nk=b\n[mysqld]\nk=v\n[mysqld]\nk=v\n", {0, 0}},
        KeyWriteCase{"MySqlAddedBelowTheLastEntry", Server::MySql, "[mysqld]\r\nx=1\r\n; end\r\n",
                     "mysqld", "k", "v", "[mysqld]\r\nx=1\r\nk=v\r\n; end\r\n", {2, 1}},
        KeyWriteCase{"EveryRepeatedKey", Server::MySql, "[S]\nK=1\n;K=c\nK=2\n", "S", "K", "9",
                     "[S]\nK=9\n;K=c\nK=9\n", {0, 0}},
        KeyWriteCase{"EveryRepeatedSection", Server::MySql, "[S]\nK=1\n[T]\nK=3\n[s]\nk = 2\n",
                     "S", "K", "9", "[S]\nK=9\n[T]\nK=3\n[s]\nk = 9\n", {0, 0}},
        // None: added to the first section of the name, or in a new section at the end.
        KeyWriteCase{"MissingAddedToTheFirstSection", Server::MySql, "[S]\nA=1\n\n[S]\nB=2\n", "S",
                     "K", "9", "[S]\nA=1\nK=9\n\n[S]\nB=2\n", {2, 1}},
        KeyWriteCase{"MissingOnlyInTheFirstSection", Server::MySql, "[S]\nA=1\n[S]\nK=2\n", "S",
                     "K", "9", "[S]\nA=1\n[S]\nK=9\n", {0, 0}},
        KeyWriteCase{"MissingSectionAdded", Server::MySql, "[T]\nK=1\n", "S", "K", "9",
                     "[T]\nK=1\n\n[S]\nK=9\n", {2, 3}},
        // A new line takes the break of the line it follows: the file's first break, a lone CR,
        // would fuse with the blank line's LF and lose that line.
        KeyWriteCase{"NewKeyAfterLoneCrFile", Server::MySql, "[a]\r[s]\nx=1\n\n[t]\ny=2\n", "s",
                     "k", "v", "[a]\r[s]\nx=1\nk=v\n\n[t]\ny=2\n", {3, 1}},
        KeyWriteCase{"NewSectionAfterLoneCr", Server::MySql, "a=1\n[x]\r", "B", "k", "v",
                     "a=1\n[x]\r\r[B]\rk=v\r", {2, 3}},
        KeyWriteCase{"NewKeyOnLastLineWithoutBreakTakesThePreviousBreak", Server::MySql,
                     "[a]\rx=1\n[s]\ny=1", "s", "k", "v", "[a]\rx=1\n[s]\ny=1\nk=v\n", {4, 1}},
        // The value is written as the bytes given, in whatever encoding the server reads, and a
        // byte-order mark stays in front.
        KeyWriteCase{"BytesAsGivenBehindTheMark", Server::Php,
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\n", "S", "K", kServerCp1251,
                     kMark + "; php.ini\r\n[S]\r\nK=" + kServerCp1251 + "\r\n", {0, 0}},
        KeyWriteCase{"NewKeyAsGivenBehindTheMark", Server::Php,
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\n", "S", "L", "開発",
                     kMark + "; php.ini\r\n[S]\r\nK=1\r\nL=開発\r\n", {3, 1}},
        // The mark is no part of the first line: its section is found, never added again.
        KeyWriteCase{"MarkedKeyOfTheFirstSection", Server::MySql, kMarkedMyIni, "mysqld", "port",
                     "3307", kMark + "[mysqld]\r\nport=3307\r\n\r\n[client]\r\nport=3306\r\n",
                     {0, 0}},
        KeyWriteCase{"MarkedNewKeyOfTheFirstSection", Server::MySql, kMarkedMyIni, "MYSQLD",
                     "bind-address", "3307",
                     kMark + "[mysqld]\r\nport=3306\r\nbind-address=3307\r\n\r\n[client]\r\n"
                             "port=3306\r\n", {2, 1}},
        KeyWriteCase{"MarkedKeyOfALaterSection", Server::MySql, kMarkedMyIni, "client", "port",
                     "3307", kMark + "[mysqld]\r\nport=3306\r\n\r\n[client]\r\nport=3307\r\n",
                     {0, 0}},
        KeyWriteCase{"MarkedNewSection", Server::MySql, kMarkedMyIni, "server", "port", "3307",
                     kMark + "[mysqld]\r\nport=3306\r\n\r\n[client]\r\nport=3306\r\n\r\n[server]\r\n"
                             "port=3307\r\n",
                     {5, 3}},
        KeyWriteCase{"MarkAlone", Server::MySql, kMark, "S", "K", "v", kMark + "[S]\r\nK=v\r\n",
                     {0, 2}},
        KeyWriteCase{"Empty", Server::Php, "", "S", "K", "v", "[S]\r\nK=v\r\n", {0, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines are not copied one by one: a file of millions of empty lines is written as any other.
TEST(WriteIniKeyTest, FileOfMillionsOfEmptyLinesIsWritten) {
  const std::string empty(16u * 1024 * 1024, '\n');
  const std::string before = "[S]\nK=1\n" + empty;
  EXPECT_EQ(WriteMyIniKey(WriteMyIniKey(before, "S", "K", "2"), "T", "K", "3"),
            "[S]\nK=2\n" + empty + "[T]\nK=3\n");
}

std::vector<std::string_view> LineTexts(std::string_view bytes) {
  std::vector<std::string_view> texts;
  LineReader lines(bytes, FirstLineStart(bytes));
  for (std::string_view text; lines.Next(text);) texts.push_back(text);
  return texts;
}

// Random profiles (support/random_profile.h) take random writes in every occurrence. Values begin
// with no blank, as no value quoted for a server does; the same write again then changes nothing.
// The lines a write says it inserted are the new ones: without them every line is the old one at
// its place, or that line with the value written.
TEST(WriteIniKeyTest, RandomWritesChangeOnlyTheirOwnLinesAndRepeatAsNoOps) {
  test::RandomProfile random(20261214);
  std::string before;
  for (int write = 0; write < 1000; ++write) {
    if (write % 50 == 0) before = random.File();
    const std::string section = random.Section(), key = random.Key();
    std::string value = random.Value();
    value.erase(0, value.find_first_not_of(" \t"));
    InsertedLines inserted;
    const std::string after = WriteMyIniKey(before, section, key, value, &inserted);
    SCOPED_TRACE("write " + std::to_string(write) + " [" + section + "] " + key + "=\"" + value +
                 "\" on:\n" + before);
    test::ExpectOnlyItsOwnLines(before, after, section, key, value, true);
    const std::vector<std::string_view> old = LineTexts(before), now = LineTexts(after);
    ASSERT_EQ(now.size(), old.size() + inserted.count);
    ASSERT_LE(inserted.after, old.size());
    if (inserted.count > 0) {
      EXPECT_EQ(now[inserted.after + inserted.count - 1], key + "=" + value);
    }
    for (size_t i = 0, j = 0; j < now.size(); ++j) {
      if (j >= inserted.after && j < inserted.after + inserted.count) continue;
      const ProfileLine line = ParseProfileLine(now[j]);
      const bool written = line.kind == ProfileLine::Kind::Entry && SamePath(line.name, key) &&
                           now[j].substr(line.valueAt) == value;
      EXPECT_TRUE(now[j] == old[i] || written) << "line " << j + 1 << " for old line " << i + 1;
      ++i;
    }
    ASSERT_EQ(WriteMyIniKey(after, section, key, value), after)
        << "the same write again changed the file";
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace tarn
