// The logs window's model: files followed by their appended bytes, the bounded store, the
// filter, the levels and the clipboard text; and the panel's own events, from the server
// operations to their file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/control.h"
#include "core/event_log.h"
#include "core/log_book.h"
#include "core/log_feed.h"
#include "core/log_follower.h"
#include "core/log_tail.h"
#include "support/fake_platform.h"
#include "support/temp_dir.h"

namespace tarn {
namespace {

using Lines = std::vector<std::string>;
using test::FakePlatform;

// Both ends are included: Numbered(1, 500) holds 500 lines, each closed by CR LF. It gives the
// bytes for the file, and NumberedLines with the same range gives the records expected back.
std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

Lines NumberedLines(int from, int to) {
  Lines lines;
  for (int i = from; i <= to; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

// UTF-16 LE bytes of an ASCII text.
std::string Utf16Of(const std::string& ascii) {
  // Each character becomes its own byte and a NUL high byte, which is right for ASCII alone: a
  // multi-byte UTF-8 letter would come out as several wrong units.
  std::string bytes;
  for (char c : ascii) {
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// utf16From is the byte where UTF-16 units begin, or nullopt when no mark has told the encoding
// and the text has to tell it by itself.
struct RecordsCase {
  const char* name;
  std::string text;
  std::optional<size_t> utf16From;
  Lines records;
};

// The explicit 15 in BlankRecordsLeftOut counts the NUL and the two bytes after it; built from the
// bare literal, the string would end at the NUL and lose "b". In Utf16FromAnOddByte the units
// begin at byte 1, so the "x" before them belongs to no record.
const RecordsCase kRecordsCases[] = {
    {"BreaksOfEveryKind", "a\r\nb\nc\rd", std::nullopt, {"a", "b", "c", "d"}},
    {"BlankRecordsLeftOut", std::string("\r\n  a  \r\n\t\r\n\0b\n", 15), std::nullopt, {"a", "b"}},
    {"EachLineDecodedByItself", "Ошибка\n\xce\xf8\xe8\xe1\xea\xe0\n", std::nullopt,
     {"Ошибка", "Ошибка"}},
    {"Utf16MarkDropped", "\xFF\xFE" + Utf16Of("one\r\ntwo\r\n"), 0, {"one", "two"}},
    {"Utf16FromAnOddByte", "x" + Utf16Of("one\ntwo\n"), 1, {"one", "two"}},
};

class LogRecordsOf : public testing::TestWithParam<RecordsCase> {};

TEST_P(LogRecordsOf, AreEveryLineWithText) {
  EXPECT_EQ(LogRecords(GetParam().text, GetParam().utf16From), GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LogRecordsOf, testing::ValuesIn(kRecordsCases),
    [](const testing::TestParamInfo<RecordsCase>& info) { return std::string(info.param.name); });

// The file is written through the same append the panel's events use, so what a server does
// (append, cut, replace) is played on a real file.
class Follow : public testing::Test {
 protected:
  // The first append also creates the file, so a test that has appended nothing yet follows a
  // missing one. ASSERT_TRUE leaves only this helper on failure; the test itself goes on.
  void Append(const std::string& bytes) { ASSERT_TRUE(AppendToFile(path_, bytes)); }
  void Replace(const std::string& bytes) { dir_.Write("error.log", bytes); }
  // The follower remembers its place between calls, so the result depends on every earlier Read in
  // the test. Calls whose result is dropped are there to move that place forward.
  Lines Read() { return follower_.Read(path_); }

  // Declared before path_, whose initializer calls it; members are initialized in the order of
  // their declaration.
  test::TempDir dir_;
  std::string path_ = dir_.Path("error.log");
  LogFollower follower_;
};

TEST_F(Follow, FirstReadGivesTheLast200LinesThenOnlyWhatIsAppended) {
  Append(Numbered(1, 500));
  // Of the 500 lines only the newest 200 come, 301 to 500; the older ones are skipped for good, as
  // the empty second read shows.
  EXPECT_EQ(Read(), NumberedLines(301, 500));
  EXPECT_EQ(Read(), Lines());
  Append(Numbered(501, 502));
  EXPECT_EQ(Read(), NumberedLines(501, 502));
}

TEST_F(Follow, FirstReadOfABigLogStartsAtAWholeLine) {
  // More than the first read takes: its first bytes are in the middle of a line.
  const std::string line(1000, 'x');
  std::string text;
  // 300 lines of 1,001 bytes, about 300 KB in all.
  for (int i = 0; i < 300; ++i) text += line + "\n";
  Append(text + "last\n");
  const Lines lines = Read();
  // An assertion rather than an expectation, because front() and back() below need a list that is
  // not empty.
  ASSERT_EQ(lines.size(), LogFollower::kFirstRecords);
  // A record cut by the start of the read would have fewer than 1,000 letters, so equality with
  // the full line proves that the partial one was dropped.
  EXPECT_EQ(lines.front(), line);
  EXPECT_EQ(lines.back(), "last");
}

TEST_F(Follow, ALineWithoutItsBreakWaitsForIt) {
  Append("a\nhalf");
  // "half" is held back, not lost: the next read is still empty, and once the break arrives the
  // two pieces come as one record.
  EXPECT_EQ(Read(), Lines({"a"}));
  EXPECT_EQ(Read(), Lines());
  Append(" and rest\nb\n");
  EXPECT_EQ(Read(), Lines({"half and rest", "b"}));
}

TEST_F(Follow, TruncatedOrReplacedLogIsFollowedFromItsNewStart) {
  Append(Numbered(1, 3));
  // Moves the follower to byte 24, the end of three lines of 8 bytes. The next file has 6 bytes,
  // so its size alone shows the cut.
  Read();
  Replace("new 1\n");  // shorter: truncated
  EXPECT_EQ(Read(), Lines({"new 1"}));
  Append("new 2\n");
  EXPECT_EQ(Read(), Lines({"new 2"}));
  // Replaced by a longer file: its start differs.
  Replace("other start, longer than all before it\nother 2\n");
  // This file has 47 bytes and the one before had 12, so by size it looks like an append. Read on
  // from byte 12, it would give " longer than all before it" as its first record.
  EXPECT_EQ(Read(), Lines({"other start, longer than all before it", "other 2"}));
}

// A file that shrank is not always new text. Here the follower has to find its old place among the
// bytes that were kept, while in the test above everything in the shorter file is new.
TEST_F(Follow, ACutThatKeepsTheNewestLinesShowsNoneTwice) {
  Append(Numbered(1, 100));
  Read();
  Append(Numbered(101, 103));
  EXPECT_EQ(Read(), NumberedLines(101, 103));
  // As the console files are capped: the newest bytes stay, the server writes on.
  ASSERT_TRUE(KeepFileEnd(path_, 100, 60));
  Append(Numbered(104, 104));
  EXPECT_EQ(Read(), NumberedLines(104, 104));
}

TEST_F(Follow, MissingFileIsReadFromItsStartOnceItAppears) {
  // Finding no file counts as the first read. What appears later is therefore all new, and the 300
  // lines below come whole instead of being limited to the last 200.
  EXPECT_EQ(Read(), Lines());
  Append(Numbered(1, 300));
  EXPECT_EQ(Read(), NumberedLines(1, 300));
  // Another path (a newer MySQL .err) is a new file: from its start.
  dir_.Write("second.log", "s1\ns2\n");
  EXPECT_EQ(follower_.Read(dir_.Path("second.log")), Lines({"s1", "s2"}));
  // No path at all, as when a server has no log yet, gives no lines and is no error.
  EXPECT_EQ(follower_.Read(std::nullopt), Lines());
}

TEST_F(Follow, Utf16AndAnsiLogsAreDecodedAcrossReads) {
  Append("\xFF\xFE" + Utf16Of("one\r\n"));
  EXPECT_EQ(Read(), Lines({"one"}));
  // Cyrillic units alone would not tell UTF-16 by their NULs: the file's mark did.
  Append(std::string("\x1e\x04\x48\x04\r\0\n\0", 8));
  EXPECT_EQ(Read(), Lines({"Ош"}));
  // Waiting for a break works on UTF-16 too: "half" stays back until the rest of its line is
  // appended, then both are decoded together.
  Append(Utf16Of("half"));
  EXPECT_EQ(Read(), Lines());
  Append(Utf16Of(" done\n"));
  EXPECT_EQ(Read(), Lines({"half done"}));

  // A separate follower, so nothing learned from the UTF-16 file carries over: these bytes have no
  // mark and are no valid UTF-8, which leaves the ANSI code page (1251 here).
  LogFollower ansi;
  const std::string ansiPath = dir_.Path("ansi.log");
  dir_.Write("ansi.log", "\xce\xf8\xe8\xe1\xea\xe0 1\n");
  EXPECT_EQ(ansi.Read(ansiPath), Lines({"Ошибка 1"}));
}

struct LevelCase {
  const char* text;
  LogLevel level;
};

// The level comes from the mark, not from any such word in the message: "error-free start" under
// notice and "error log ready" under [Note] stay Plain. Apache's mark may carry a module before
// the colon, and crit counts as Error. Lines without a bracketed level are told by their leading
// word, and the panel's own events by their Russian wording.
const LevelCase kLevelCases[] = {
    {"[Tue Dec 15 04:00:00.1 2026] [core:error] [pid 5] AH00015: Unable to open logs",
     LogLevel::Error},
    {"[Tue Dec 15 04:00:00 2026] [error] [client 127.0.0.1] File does not exist",
     LogLevel::Error},
    {"[Tue Dec 15 04:00:00 2026] [mpm_winnt:crit] Child: failed", LogLevel::Error},
    {"[Tue Dec 15 04:00:00 2026] [core:warn] AH00098: pid file overwritten", LogLevel::Warning},
    {"[Tue Dec 15 04:00:00 2026] [mpm_winnt:notice] AH00455: error-free start",
     LogLevel::Plain},
    {"2026-12-15T04:00:00Z 0 [ERROR] [MY-010123] [Server] Fatal", LogLevel::Error},
    {"2026-12-15T04:00:00Z 0 [Warning] [MY-010068] CA certificate is self signed",
     LogLevel::Warning},
    {"2026-12-15T04:00:00Z 0 [Note] [MY-010051] Event Scheduler: error log ready",
     LogLevel::Plain},
    {"fatal: cannot bind", LogLevel::Error},
    {"Warning: deprecated option", LogLevel::Warning},
    {"[2026-12-15 04:00:00] Не удалось остановить Apache, 10,0 с", LogLevel::Error},
    {"[2026-12-15 04:00:00] Запуск Apache отклонён: Порт 80 занят", LogLevel::Warning},
    {"[2026-12-15 04:00:00] Apache запущен, 0,5 с", LogLevel::Plain},
};

TEST(LogLevels, FollowTheMarksServersAndThePanelUse) {
  for (const LevelCase& c : kLevelCases) EXPECT_EQ(LevelOf(c.text), c.level) << c.text;
}

// Numbers are given once and never shift. After five lines in a store for three, numbers 2 to 4
// remain; 1 is already dropped and 5 not yet added, and Find answers both with null.
TEST(LogStore, KeepsTheNewestLinesUpToItsCapacity) {
  LogStore store(3);
  for (int i = 0; i < 5; ++i) store.Add("t", 0, 0, "line " + std::to_string(i));
  EXPECT_EQ(store.Size(), 3u);
  EXPECT_EQ(store.FirstNumber(), 2u);
  EXPECT_EQ(store.Find(1), nullptr);
  ASSERT_NE(store.Find(4), nullptr);
  EXPECT_EQ(store.Find(4)->text, "line 4");
  EXPECT_EQ(store.Find(5), nullptr);
  EXPECT_EQ(LogStore::kCapacity, 20000u);
}

// At gives null past the end, so the bound by Size is what keeps the dereference valid.
Lines Texts(const LogList& list) {
  Lines texts;
  for (size_t i = 0; i < list.Size(); ++i) texts.push_back(list.At(i)->text);
  return texts;
}

TEST(LogList, ShowsWhatTheFilterLetsThroughAndFollowsTheStore) {
  LogStore store(4);
  LogFilter filter;
  LogList list(store);
  store.Add("t", 0, 0, "Apache ОШИБКА one");
  store.Add("t", 1, 0, "mysql ошибка two");
  store.Add("t", 0, 0, "apache plain");
  // Update takes in the lines added since the last call and tells whether the list changed, hence
  // false when it is repeated at once.
  EXPECT_TRUE(list.Update(filter));
  EXPECT_EQ(Texts(list), Lines({"Apache ОШИБКА one", "mysql ошибка two", "apache plain"}));
  EXPECT_FALSE(list.Update(filter));

  // Letter case of Latin and Cyrillic ignored; blanks around the search too.
  filter.SetSearch(" Ошибка ");
  // A changed filter needs Refilter, which tests the lines already taken in once more.
  list.Refilter(filter);
  EXPECT_EQ(Texts(list), Lines({"Apache ОШИБКА one", "mysql ошибка two"}));
  filter.SetSourceShown(1, false);
  list.Refilter(filter);
  EXPECT_EQ(Texts(list), Lines({"Apache ОШИБКА one"}));

  // Two more lines: the store drops its oldest, the list with it.
  store.Add("t", 0, 0, "APACHE ошибка three");
  // The fifth line in a store for four pushes out number 0, the only one shown until now. "quiet"
  // fails the search, so "APACHE ошибка three" is left alone at index 0.
  store.Add("t", 0, 0, "quiet");
  EXPECT_TRUE(list.Update(filter));
  EXPECT_EQ(Texts(list), Lines({"APACHE ошибка three"}));
  EXPECT_EQ(list.At(1), nullptr);
}

TEST(LogCopy, IsTimeSourceAndTextSeparatedByTabsOneLineEach) {
  LogStore store;
  store.Add("04:00:01", 0, 0, "[error] x");
  // 4 is the source and 7 the file. The copy names the source, names[4], and leaves the file out.
  store.Add("04:00:02", 4, 7, "Apache запущен, 0,5 с");
  const std::vector<std::string> names = LogSourceNames();
  EXPECT_EQ(CopyText({store.Find(0), store.Find(1)}, names),
            "04:00:01\tApache\t[error] x\r\n04:00:02\tПанель\tApache запущен, 0,5 с\r\n");
}

TEST(LogFeed, ReadsEverySourceIntoOneStoreKnowingEachLinesFile) {
  test::TempDir dir;
  dir.MakeDir("apache");
  dir.MakeDir("apache\\logs");
  dir.MakeDir("temp");
  dir.Write("apache\\logs\\error.log", "[error] first\n");
  dir.Write("ravelto.log", "moved\n");
  FakePlatform platform;
  ServerControl control(platform, dir.Dir());
  control.SetConsoleFolder(dir.Path("temp\\"), "");
  const std::string events = dir.Path("temp\\tarnpanel.log");
  const std::vector<LogFile> files = BundleLogFiles(control, events);
  ASSERT_EQ(files.size(), 8u);

  LogFeed feed;
  // The result counts the lines added. Only two of the eight files exist by now; the others add
  // nothing and do not fail the read.
  EXPECT_EQ(feed.Read(files, "04:00:00"), 2u);
  dir.Write("temp\\httpd.exe.console.log", "said\n");
  ASSERT_TRUE(AppendToFile(events, "[x] event\n"));
  // The file list is built anew, yet the feed keeps its place in each file: only the two new lines
  // are added, and the console file that has just appeared is read from its start.
  EXPECT_EQ(feed.Read(BundleLogFiles(control, events), "04:00:01"), 2u);
  Lines got;
  // Nothing has been dropped from the store, so every number from 0 up to NextNumber is found and
  // the pointer is never null.
  for (uint64_t n = 0; n < feed.Store().NextNumber(); ++n) {
    const LogLine& line = *feed.Store().Find(n);
    got.push_back(line.time + " " + LogSourceNames()[line.source] + " " + line.text + " " +
                  feed.FilePath(line.file).value_or("-"));
  }
  // The time is the one passed to Read, not one taken from the file.
  EXPECT_EQ(got, Lines({"04:00:00 Apache [error] first " + dir.Path("apache\\logs\\error.log"),
                        "04:00:00 ravelto moved " + dir.Path("ravelto.log"),
                        "04:00:01 Apache said " + dir.Path("temp\\httpd.exe.console.log"),
                        "04:00:01 Панель [x] event " + events}));
}

TEST(EventLogFile, WritesOneLinePerEventAndKeepsItsNewestEnd) {
  test::TempDir dir;
  EventLogFile log(dir.Path("tarnpanel.log"), [] { return std::string("2026-12-15 04:00:00"); });
  log.Add("Окно «Ошибка»: Не удалось\nзапустить");
  EXPECT_EQ(dir.Read("tarnpanel.log"),
            "[2026-12-15 04:00:00] Окно «Ошибка»: Не удалось запустить\r\n");
  const std::string longText(1000, 'x');
  // One event takes 1,024 bytes: 22 for the bracketed time and its blank, 1,000 letters and the CR
  // LF. The loop therefore writes at least 4 KiB more than the cap.
  for (uint64_t written = 0; written < EventLogFile::kCapBytes + 4096; written += 1024)
    log.Add(longText);
  log.Add("newest");
  const std::string kept = dir.Read("tarnpanel.log");
  EXPECT_LE(kept.size(), EventLogFile::kCapBytes);
  // "[2026-12-15 04:00:00] newest" and its CR LF are 30 bytes, so this position means that the
  // newest event ends the file.
  EXPECT_EQ(kept.rfind("[2026-12-15 04:00:00] newest\r\n"), kept.size() - 30);
  EXPECT_EQ(kept.find("Окно"), std::string::npos);
  // A bracket occurs only at the start of an event, so this shows that the cut fell between lines.
  EXPECT_EQ(kept.compare(0, 1, "["), 0);

  EventLogFile none("", [] { return std::string(); });
  none.Add("nowhere");  // no path: nothing written, nothing fails
}

// The control core tells what it did, with results and durations, in order.
struct Recorder : PanelEvents {
  Lines events;
  void Add(const std::string& text) override { events.push_back(text); }
};

struct EventMachine {
  // Declared first because display and control are built on it. Control comes last and so is
  // destroyed first, while the display and recorder it was given still exist.
  FakePlatform platform;
  test::FakeDisplay display{platform};
  Recorder recorder;
  ServerControl control{platform, "C:\\b\\"};
  EventMachine() {
    control.SetDisplay(&display);
    control.SetEvents(&recorder);
  }
};

TEST(ControlEvents, StartsStopsRestartsHooksAndBoxesAreTold) {
  EventMachine m;
  m.control.Start(ServerId::Apache);
  m.control.Stop(ServerId::Apache);
  m.platform.launches.push_back({-1});
  m.platform.commandResult = false;
  // A failed start is told twice: as the failure, then as the text of the box shown to the user.
  m.control.Start(ServerId::MySql);
  m.platform.commandResult = true;
  m.control.Start(ServerId::FtpServ);
  m.platform.processes.push_back({200, "C:\\b\\ftpserv\\SlimFTPd.exe"});
  m.control.DetectServers();
  m.control.Restart(ServerId::FtpServ);
  const std::string init = "Команда InitCommand (php\\php.exe -n etc\\init_vh.php) ";
  const std::string restore = "Команда RestoreCommand (php\\php.exe -n etc\\restore_vh.php) ";
  // Order counts as well as text. A restart tells its stop and its start first and then itself,
  // with a duration of its own: 0.5 s, though both steps show 0.0.
  EXPECT_EQ(m.recorder.events,
            Lines({init + "выполнена, код выхода 0, 0,0 с", "Apache запущен, 0,0 с",
                   restore + "выполнена, код выхода 0, 0,0 с", "Apache остановлен, 0,0 с",
                   "MySQL не запустился",
                   "Окно «Ошибка»: Не удалось запустить MySQL Server",
                   "SlimFTP запущен, 0,0 с", "SlimFTP остановлен, 0,0 с",
                   "SlimFTP запущен, 0,0 с", "SlimFTP перезапущен, 0,5 с"}));
}

TEST(ControlEvents, AStopThatHadToTerminateSaysSoWithItsDuration) {
  EventMachine m;
  m.platform.processes.push_back({300, "C:\\b\\mysql\\bin\\mysqld.exe", "MySQLShutdown300", -1});
  m.control.DetectServers();
  m.control.Stop(ServerId::MySql);
  // The forced stop is one event, and its duration includes the wait that came before it.
  EXPECT_EQ(m.recorder.events, Lines({"MySQL остановлен принудительно после ожидания, 10,0 с"}));
}

TEST(ControlEvents, ARefusedStartGivesItsCause) {
  EventMachine m;
  // Port 3306 is held by process 999, whose program lies outside the control's folder, so the
  // start is refused.
  m.platform.listeners.push_back({3306, 999});
  m.platform.processes.push_back({999, "C:\\other\\holder.exe"});
  m.control.Start(ServerId::MySql);
  ASSERT_EQ(m.recorder.events.size(), 2u);
  // Only the beginning is compared; the rest of the message is left open.
  EXPECT_EQ(m.recorder.events[0].rfind("Запуск MySQL отклонён: Порт 3306 занят", 0), 0u)
      << m.recorder.events[0];
  // Ties the control's wording to LevelOf, which knows a refusal by its text: rewording the event
  // could turn the warning into a plain line.
  EXPECT_EQ(LevelOf(m.recorder.events[0]), LogLevel::Warning);
}

}  // namespace
}  // namespace tarn
