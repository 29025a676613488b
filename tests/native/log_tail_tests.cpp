// The last line of a server's error log, and where each server's log is.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/log_tail.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

struct LineCase {
  const char* name;
  std::string text;
  const char* last;
  std::optional<size_t> utf16From = std::nullopt;  // the file's mark said so, from this byte
};

const LineCase kLineCases[] = {
    {"CrLf", "first\r\nsecond line\r\n", "second line"},
    {"Lf", "first\nsecond\n", "second"},
    {"NoFinalBreak", "first\r\nlast words", "last words"},
    {"BlankLinesAtTheEnd", "first\r\nreal\r\n\r\n  \r\n\t\n", "real"},
    {"BlanksAroundTheLine", "a\n   [ERROR] bind failed  \r\n", "[ERROR] bind failed"},
    {"OneLine", "only", "only"},
    {"Empty", "", ""},
    {"OnlyBreaks", "\r\n\r\n\n", ""},
    // Progress output rewrites its line after a bare CR: the last record with text counts.
    {"BareCarriageReturnsSeparateRecords", "a\nx\ry\n", "y"},
    {"ProgressRecords", "start\r10%\r20%\r  \r", "20%"},
    {"CrLfAfterBareCrs", "old\rnew\r\n\r\n", "new"},
    // NUL is a blank at the end (padding after a power loss) and dropped inside a line.
    {"NulPadding", "[ERROR] Can't open the mysql.plugin table\n" + std::string(4096, '\0'),
     "[ERROR] Can't open the mysql.plugin table"},
    {"NulPaddingWithoutBreak", "a\nlast" + std::string(10, '\0'), "last"},
    {"NulsInsideALine", Bytes("a\n\0[ERROR]\0 x\0\n"), "[ERROR] x"},
    {"OnlyNuls", std::string(100, '\0'), ""},
    // UTF-16 LE: by its byte-order mark, or by its pairs of a Latin byte and a NUL.
    {"Utf16WithBom", Bytes("\xFF\xFE" "a\0\n\0\x1e\x04\x48\x04!\0\r\0\n\0"), "Ош!"},
    {"Utf16WithoutBom", Bytes("o\0l\0d\0\n\0n\0e\0w\0\n\0"), "new"},
    {"Utf16FromAnOddByte", Bytes("\0o\0l\0d\0\n\0n\0e\0w\0\n\0"), "new"},
    {"Utf16ThenNulPadding", Bytes("o\0k\0\n\0") + std::string(4096, '\0'), "ok"},
    // Cyrillic UTF-16 has too few NULs to be told by them: the mark at the file's start tells.
    {"Utf16ByTheFilesMark",
     Bytes("a\0\n\0\x1e\x04\x48\x04\x38\x04\x31\x04\x3a\x04\x30\x04\r\0\n\0"), "Ошибка", 0},
    {"Utf16ByTheFilesMarkFromAnOddByte",
     Bytes("\x04" "a\0\n\0\x1e\x04\x48\x04\x38\x04\x31\x04\x3a\x04\x30\x04\r\0\n\0"), "Ошибка",
     1},
    // A line in UTF-8 is shown as it is; any other is read in the ANSI code page (1251 here).
    {"Cp1251Line", "a\n\xce\xf8\xe8\xe1\xea\xe0 \xb9 5\n", "Ошибка № 5"},
    {"Utf8Line", "a\nОшибка № 5 開発 🚀\n", "Ошибка № 5 開発 🚀"},
    {"Utf8LineBelowACp1251One", "\xce\xf8\xe8\xe1\xea\xe0\nОшибка\n", "Ошибка"},
    {"Cp1251LineBelowAUtf8One", "Ошибка\n\xce\xf8\xe8\xe1\xea\xe0\n", "Ошибка"},
};

class LastLineOf : public testing::TestWithParam<LineCase> {};

TEST_P(LastLineOf, IsTheLastLineWithText) {
  EXPECT_EQ(LastLine(GetParam().text, GetParam().utf16From), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LastLineOf, testing::ValuesIn(kLineCases),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LastLogLine, MissingOrEmptyFilesGiveNothing) {
  test::TempDir dir;
  EXPECT_EQ(LastLogLine(dir.Path("missing.log")), "");
  dir.Write("empty.log", "");
  EXPECT_EQ(LastLogLine(dir.Path("empty.log")), "");
  dir.MakeDir("folder.log");
  EXPECT_EQ(LastLogLine(dir.Path("folder.log")), "");
}

// Only the end is read: a 10 MB log yields the same line from the last 64 KiB.
TEST(LastLogLine, HugeLogIsReadFromItsEndOnly) {
  test::TempDir dir;
  std::string log;
  const std::string line = "[notice] Apache configured -- resuming normal operations\r\n";
  while (log.size() < 10u * 1024 * 1024) log += line;
  log += "[error] (OS 10048) Only one usage of each socket address is permitted\r\n";
  dir.Write("error.log", log);

  std::string tail;
  ASSERT_TRUE(ReadFileTail(dir.Path("error.log"), kLogTailBytes, tail));
  EXPECT_EQ(tail.size(), kLogTailBytes);
  EXPECT_EQ(tail, log.substr(log.size() - kLogTailBytes));
  EXPECT_EQ(LastLogLine(dir.Path("error.log")),
            "[error] (OS 10048) Only one usage of each socket address is permitted");

  ASSERT_TRUE(ReadFileTail(dir.Path("error.log"), 1u << 30, tail));
  EXPECT_EQ(tail.size(), log.size()) << "a smaller file is read whole";
}

// Only the lines written at or after an offset (the log's size at a launch) count.
TEST(LastLogLine, SinceAnOffsetTakesOnlyTheLinesWrittenSince) {
  const std::string old = "[error] old\r\n";
  struct Row {
    const char* what;
    std::string text;  // the log's text by now; it held `old` at the offset's time
    std::string line;
  };
  const Row rows[] = {
      {"nothing new", old, ""},
      {"blank lines only", old + "\r\n  \r\n", ""},
      {"a new line", old + "[error] new\r\n", "[error] new"},
      {"cut below the offset: all of it is new", "[x]\n", "[x]"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    dir.Write("error.log", row.text);
    EXPECT_EQ(LastLogLine(dir.Path("error.log"), old.size()), row.line);
    EXPECT_EQ(FileSizeOf(dir.Path("error.log")), std::optional<uint64_t>(row.text.size()));
  }
  EXPECT_EQ(FileSizeOf(dir.Path("missing.log")), std::nullopt);
}

// A log's bytes from UTF-16 text, little-endian.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

std::string Repeated(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

const std::string kUtf16Mark = "\xFF\xFE";
// 42 bytes a line in UTF-16, so 2,000 of them fill more than the tail.
const std::string kUtf16Line = Utf16Le(u"[Note] Сервер готов\r\n");
const std::string kUtf16Last = Utf16Le(u"[ERROR] Ошибка 5\r\n");

struct LogCase {
  const char* name;
  std::string bytes;
  uint64_t since;
  const char* last;
};

void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LastLogLineOf : public testing::TestWithParam<LogCase> {};

// A UTF-16 log's mark is at the file's start only, which its tail may leave out.
TEST_P(LastLogLineOf, IsReadInTheEncodingTheFileStartsWith) {
  const LogCase& c = GetParam();
  test::TempDir dir;
  dir.Write("error.log", c.bytes);
  ASSERT_GT(c.bytes.size(), c.since);
  EXPECT_EQ(LastLogLine(dir.Path("error.log"), c.since), c.last);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LastLogLineOf,
    testing::Values(
        LogCase{"Utf16BiggerThanTheTail", kUtf16Mark + Repeated(kUtf16Line, 2000) + kUtf16Last, 0,
                "[ERROR] Ошибка 5"},
        // The last unit half written: the tail begins at an odd byte.
        LogCase{"Utf16BiggerThanTheTailFromAnOddByte",
                kUtf16Mark + Repeated(kUtf16Line, 2000) + kUtf16Last + "[", 0,
                "[ERROR] Ошибка 5"},
        LogCase{"Utf16LinesSinceALaunch", kUtf16Mark + kUtf16Line + kUtf16Last,
                kUtf16Mark.size() + kUtf16Line.size(), "[ERROR] Ошибка 5"},
        LogCase{"Utf16SinceALaunchNothingNew", kUtf16Mark + kUtf16Line + Utf16Le(u"\r\n"),
                kUtf16Mark.size() + kUtf16Line.size(), ""},
        // No mark: each line tells by itself (code page 1251 here).
        LogCase{"AnsiBiggerThanTheTail",
                Repeated("[Note] ready\r\n", 6000) + "[ERROR] \xce\xf8\xe8\xe1\xea\xe0 5\r\n", 0,
                "[ERROR] Ошибка 5"}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST(ErrorLogPath, IsEachServersLogWhileItExists) {
  test::TempDir dir;
  for (ServerId id : kAllServers) EXPECT_FALSE(ErrorLogPath(id, dir.Dir())) << Info(id).shownAs;

  dir.MakeDir("apache");
  dir.MakeDir("apache\\logs");
  dir.Write("apache\\logs\\error.log", "x\n");
  EXPECT_EQ(ErrorLogPath(ServerId::Apache, dir.Dir()), dir.Dir() + "apache\\logs\\error.log");

  dir.MakeDir("mysql");
  dir.MakeDir("mysql\\data");
  dir.Write("mysql\\data\\ibdata1", "");
  dir.Write("mysql\\data\\mysql.log", "");
  EXPECT_FALSE(ErrorLogPath(ServerId::MySql, dir.Dir())) << "no *.err yet";
  dir.Write("mysql\\data\\OLD.ERR", "old\n");
  dir.Write("mysql\\data\\host.err", "new\n");
  // The newest by the time of its last write, whatever the names say.
  dir.SetWriteTime("mysql\\data\\OLD.ERR", 1000);
  dir.SetWriteTime("mysql\\data\\host.err", 2000);
  EXPECT_EQ(ErrorLogPath(ServerId::MySql, dir.Dir()), dir.Dir() + "mysql\\data\\host.err");
  dir.SetWriteTime("mysql\\data\\OLD.ERR", 3000);
  EXPECT_EQ(ErrorLogPath(ServerId::MySql, dir.Dir()), dir.Dir() + "mysql\\data\\OLD.ERR");

  dir.MakeDir("ftpserv");
  dir.MakeDir("ftpserv\\logs.log");  // a folder is no log
  EXPECT_FALSE(ErrorLogPath(ServerId::FtpServ, dir.Dir()));
  dir.Write("ftpserv\\SlimFTPd.log", "x\n");
  EXPECT_EQ(ErrorLogPath(ServerId::FtpServ, dir.Dir()), dir.Dir() + "ftpserv\\SlimFTPd.log");
}

// --- a console file that grows past its cap keeps its newest lines ---

struct KeptCase {
  const char* name;
  std::string tail;  // a file's last bytes
  const char* kept;  // what stays of them
};

const KeptCase kKeptCases[] = {
    {"FromTheFirstLineStart", "ne cut\r\nwhole\r\nlast\r\n", "whole\r\nlast\r\n"},
    {"AfterALf", "ut\nlast\n", "last\n"},
    {"ABreakAtTheStartKeepsTheRest", "\nlast\n", "last\n"},
    {"CrLfSplitAtTheStartIsNoLineStart", "\r\nnext\r\n", "next\r\n"},
    {"BareCrsOfProgressOutput", "70%\r80%\r90%", "80%\r90%"},
    {"NoBreakAtAllFromAWholeCharacter", "\x80\xbf\xd0\x9e\xd0\xba", "\xd0\x9e\xd0\xba"},
    {"NoBreakAsciiKeptWhole", "abc", "abc"},
    {"OnlyTheLastLineIsCutStillNothing", "half a line", "half a line"},
    {"OnlyContinuationBytes", "\x80\x81", ""},
    {"TheLastBreakAtTheEnd", "end of a cut line\n", ""},
    {"Empty", "", ""},
};

class KeptOf : public testing::TestWithParam<KeptCase> {};

TEST_P(KeptOf, StartsAtALineOrACharacter) {
  const KeptCase& c = GetParam();
  EXPECT_EQ(c.tail.substr(KeptFrom(c.tail)), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, KeptOf, testing::ValuesIn(kKeptCases),
    [](const testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// Numbered lines, so that which were kept shows.
std::string NumberedLines(int from, int to, const std::string& pad) {
  std::string text;
  for (int i = from; i < to; ++i) text += "line " + std::to_string(i) + " " + pad + "\r\n";
  return text;
}

TEST(KeepFileEnd, DropsTheOldestLinesAndKeepsTheNewestWhole) {
  test::TempDir dir;
  // Two-byte letters, so that a cut by bytes alone would split one.
  const std::string text = NumberedLines(0, 3000, "Ошибка") + "[ERROR] the last words\r\n";
  dir.Write("big.log", text);
  ASSERT_TRUE(KeepFileEnd(dir.Path("big.log"), 40000, 30000));
  const std::string kept = dir.Read("big.log");
  EXPECT_LE(kept.size(), 30000u);
  EXPECT_GT(kept.size(), 30000u - 100);
  EXPECT_EQ(kept.rfind("line ", 0), 0u) << "begins at a line's start";
  EXPECT_EQ(text.substr(text.size() - kept.size()), kept) << "the newest bytes, in order";
  EXPECT_EQ(LastLogLine(dir.Path("big.log")), "[ERROR] the last words");
}

TEST(KeepFileEnd, LeavesAFileWithinItsCapAndAMissingOneAlone) {
  test::TempDir dir;
  const std::string text = NumberedLines(0, 10, "x");
  dir.Write("small.log", text);
  EXPECT_TRUE(KeepFileEnd(dir.Path("small.log"), text.size(), 10));
  EXPECT_EQ(dir.Read("small.log"), text);
  EXPECT_TRUE(KeepFileEnd(dir.Path("missing.log"), 10, 5));
  EXPECT_FALSE(dir.Exists("missing.log"));
}

}  // namespace
}  // namespace tarn
