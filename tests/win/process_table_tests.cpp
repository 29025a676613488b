// The process table against real processes: stand-ins started by the tests, found by id and
// path in both enumeration modes and in the polled snapshot.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "core/process_table_win32.h"
#include "core/text.h"
#include "support/test_env.h"

namespace tarn {
namespace {

using test::TempBundle;
using test::TestProcess;

const TLpModuleInfo* EntryOf(const TLpModuleInfoArray& table, uint32_t pid) {
  for (const auto& e : table)
    if (e.ProcessID == pid) return &e;
  return nullptr;
}

// --- the naming of one NT-family entry, with readers that answer as told ---------------------

enum class ImageQuery { Present, Missing };

struct NameCase {
  const char* what;
  uint32_t id;
  ProcessNames names;
  ImageQuery imageQuery;  // whether the image-name function exists
  std::optional<std::string> image;   // what the image-name reader answers
  std::optional<std::string> module;  // what the module-list reader answers
  const char* expected;
  int expectedImageCalls;
  int expectedModuleCalls;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

class NtProcessNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(NtProcessNameTest, AsksTheReadersInOrderAndNamesTheEntry) {
  const NameCase& c = GetParam();
  int imageCalls = 0, moduleCalls = 0;
  ProcessPathReader image;
  if (c.imageQuery == ImageQuery::Present)
    image = [&](uint32_t id) {
      EXPECT_EQ(id, c.id);
      ++imageCalls;
      return c.image;
    };
  ProcessPathReader module = [&](uint32_t id) {
    EXPECT_EQ(id, c.id);
    ++moduleCalls;
    return c.module;
  };
  EXPECT_EQ(NtProcessName(c.id, c.names, image, module), c.expected);
  EXPECT_EQ(imageCalls, c.expectedImageCalls);
  EXPECT_EQ(moduleCalls, c.expectedModuleCalls);
}

const std::string kPath = "C:\\srv\\apache\\bin\\httpd.exe";
constexpr ProcessNames kFull = ProcessNames::FullPath;
constexpr ProcessNames kName = ProcessNames::ExeName;
constexpr ImageQuery kPresent = ImageQuery::Present;
constexpr ImageQuery kMissing = ImageQuery::Missing;

INSTANTIATE_TEST_SUITE_P(
    Cases, NtProcessNameTest,
    testing::Values(
        NameCase{"idle never opened", 0, kFull, kPresent, kPath, kPath, "System Idle Process", 0,
                 0},
        NameCase{"idle without full path", 0, kName, kPresent, kPath, kPath,
                 "System Idle Process", 0, 0},
        NameCase{"system under another id is opened", 4, kFull, kPresent, std::string("System"),
                 std::nullopt, "System", 1, 0},
        NameCase{"image name read", 1234, kFull, kPresent, kPath, std::string("C:\\other.exe"),
                 "C:\\srv\\apache\\bin\\httpd.exe", 1, 0},
        NameCase{"image name failed, module list read", 1234, kFull, kPresent, std::nullopt, kPath,
                 "C:\\srv\\apache\\bin\\httpd.exe", 1, 1},
        NameCase{"no image-name function, module list read", 1234, kFull, kMissing, std::nullopt,
                 kPath, "C:\\srv\\apache\\bin\\httpd.exe", 0, 1},
        NameCase{"both failed", 1234, kFull, kPresent, std::nullopt, std::nullopt, "UNKNOWN", 1, 1},
        NameCase{"no image-name function, module list failed", 1234, kFull, kMissing, std::nullopt,
                 std::nullopt, "UNKNOWN", 0, 1},
        NameCase{"file name only", 1234, kName, kPresent, kPath, std::nullopt, "httpd.exe", 1, 0},
        NameCase{"file name only from the module list", 1234, kName, kPresent, std::nullopt, kPath,
                 "httpd.exe", 1, 1},
        NameCase{"unknown without full path", 1234, kName, kPresent, std::nullopt, std::nullopt,
                 "UNKNOWN", 1, 1}),
    [](const testing::TestParamInfo<NameCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// --- the naming of one entry of a snapshot table ---------------------------------------------

struct SnapshotCase {
  const char* what;
  uint32_t id;
  const char* exeFile;  // the snapshot's image file name
  ProcessNames names;
  std::optional<std::string> image;  // what the image-name reader answers (module list: nothing)
  const char* expected;
  int expectedReads;  // calls of either reader
};

void PrintTo(const SnapshotCase& c, std::ostream* os) { *os << c.what; }

class SnapshotProcessNameTest : public testing::TestWithParam<SnapshotCase> {};

// Only the servers' file names are wanted; a process of any other name is never opened.
TEST_P(SnapshotProcessNameTest, OpensOnlyProcessesOfTheWantedFileNames) {
  const SnapshotCase& c = GetParam();
  const std::vector<std::string> wanted = {"httpd.exe", "mysqld.exe", "SlimFTPd.exe",
                                           "Сервер.exe"};
  int reads = 0;
  ProcessPathReader image = [&](uint32_t id) {
    EXPECT_EQ(id, c.id);
    ++reads;
    return c.image;
  };
  ProcessPathReader module = [&](uint32_t id) {
    EXPECT_EQ(id, c.id);
    ++reads;
    return std::optional<std::string>();
  };
  EXPECT_EQ(SnapshotProcessName(c.id, c.exeFile, wanted, c.names, image, module), c.expected);
  EXPECT_EQ(reads, c.expectedReads);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnapshotProcessNameTest,
    testing::Values(
        SnapshotCase{"idle", 0, "[System Process]", kFull, kPath, "System Idle Process", 0},
        SnapshotCase{"system on 4 keeps its name", 4, "System", kFull, kPath, "System", 0},
        SnapshotCase{"other name keeps it", 1234, "explorer.exe", kFull, kPath, "explorer.exe",
                     0},
        SnapshotCase{"server name read", 1234, "httpd.exe", kFull, kPath,
                     "C:\\srv\\apache\\bin\\httpd.exe", 1},
        SnapshotCase{"server name in other case of A to Z", 1234, "HTTPD.EXE", kFull, kPath,
                     "C:\\srv\\apache\\bin\\httpd.exe", 1},
        SnapshotCase{"server name in other case of a Cyrillic letter", 1234, "сервер.exe", kFull,
                     kPath, "сервер.exe", 0},
        SnapshotCase{"a longer name is another name", 1234, "xhttpd.exe", kFull, kPath,
                     "xhttpd.exe", 0},
        SnapshotCase{"server name unreadable", 1234, "mysqld.exe", kFull, std::nullopt, "UNKNOWN",
                     2},
        SnapshotCase{"server name, file name only", 1234, "SlimFTPd.exe", kName, kPath,
                     "httpd.exe", 1}),
    [](const testing::TestParamInfo<SnapshotCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p)
        if (isalnum(static_cast<unsigned char>(*p))) name += *p;
      return name;
    });

// --- real processes ------------------------------------------------------------------------

// Stand-ins started directly: ended (and their bundle deleted) when the fixture goes, also
// after a failed assertion.
class ProcessTableTest : public testing::Test {
 protected:
  TestProcess& Start(const std::string& exe, const std::string& args = "") {
    std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    processes_.push_back(std::make_unique<TestProcess>(exe, cmd));
    TestProcess& p = *processes_.back();
    EXPECT_TRUE(p.Started()) << exe << " did not start, error " << p.StartError();
    return p;
  }
  // Waits until the stand-in has logged its start, so it is fully up.
  void WaitStarted(const TestProcess& p) {
    ASSERT_TRUE(test::WaitUntil(
        [&] {
          for (const auto& r : test::RecordsOf(bundle_.ReadLog(), "start"))
            if (r.pid == p.Pid()) return true;
          return false;
        },
        20000))
        << "stand-in " << p.Pid() << " never logged its start";
  }

  TLpModuleInfoArray Table(ProcessNames names, ProcessListMode mode) const {
    return processTable_.Whole(names, mode);
  }
  TLpModuleInfoArray SnapshotTable(const std::vector<std::string>& exeNames,
                                   ProcessNames names = ProcessNames::FullPath) const {
    return processTable_.Polled(names, exeNames);
  }

  const ProcessTable processTable_;  // its functions bound, PSAPI loaded, once for the test
  TempBundle bundle_{"proctable"};
  std::vector<std::unique_ptr<TestProcess>> processes_;  // ended before bundle_ goes
};

struct ModeCase {
  const char* name;
  ProcessListMode mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ProcessTableModeTest : public ProcessTableTest,
                             public testing::WithParamInterface<ModeCase> {};

// Two processes of one executable: two entries, one per id, with the same FileName, the whole
// path.
TEST_P(ProcessTableModeTest, TwoStandinsOfOneExecutableGiveTwoEntries) {
  const std::string exe = bundle_.PlaceStandin("procs\\same.exe");
  TestProcess& a = Start(exe);
  TestProcess& b = Start(exe);
  WaitStarted(a);
  WaitStarted(b);

  const TLpModuleInfoArray table = Table(ProcessNames::FullPath, GetParam().mode);
  const TLpModuleInfo* ea = EntryOf(table, a.Pid());
  const TLpModuleInfo* eb = EntryOf(table, b.Pid());
  ASSERT_NE(ea, nullptr) << "first stand-in missing";
  ASSERT_NE(eb, nullptr) << "second stand-in missing";
  EXPECT_NE(a.Pid(), b.Pid());
  EXPECT_EQ(ea->FileName, eb->FileName);
  EXPECT_TRUE(SamePath(ea->FileName, exe)) << ea->FileName << " vs " << exe;

  int entriesOfA = 0;
  for (const auto& e : table) entriesOfA += e.ProcessID == a.Pid();
  EXPECT_EQ(entriesOfA, 1);
}

TEST_P(ProcessTableModeTest, WithoutFullPathEntriesHoldTheFileName) {
  const std::string exe = bundle_.PlaceStandin("procs\\Named.exe");
  TestProcess& a = Start(exe);
  WaitStarted(a);
  const TLpModuleInfoArray table = Table(ProcessNames::ExeName, GetParam().mode);
  const TLpModuleInfo* e = EntryOf(table, a.Pid());
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(SamePath(e->FileName, "Named.exe")) << e->FileName;
  for (const auto& entry : table)
    EXPECT_EQ(entry.FileName.find('\\'), std::string::npos) << entry.FileName;
}

// Every handle a table opens is closed before it returns.
TEST_P(ProcessTableModeTest, LeavesNoHandleOpen) {
  const std::string exe = bundle_.PlaceStandin("procs\\same.exe");
  TestProcess& a = Start(exe);
  WaitStarted(a);
  Table(ProcessNames::FullPath, GetParam().mode);  // what the system keeps for good is counted
  const uint32_t before = test::OwnHandleCount();
  ASSERT_GT(before, 0u) << "cannot count this process's handles here";
  for (int i = 0; i < 20; ++i) Table(ProcessNames::FullPath, GetParam().mode);
  EXPECT_EQ(test::OwnHandleCount(), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, ProcessTableModeTest,
                         testing::Values(ModeCase{"Automatic", ProcessListMode::Automatic},
                                         ModeCase{"PsapiOnly", ProcessListMode::PsapiOnly}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return std::string(info.param.name);
                         });

// The forced module-list path names every process that the image-name query names, except
// where the module list cannot be read (other word size), which it reports as UNKNOWN.
TEST_F(ProcessTableTest, PsapiOnlyAgreesWithTheAutomaticTable) {
  const std::string exe = bundle_.PlaceStandin("procs\\same.exe");
  TestProcess& a = Start(exe);
  WaitStarted(a);
  const TLpModuleInfoArray automatic = Table(ProcessNames::FullPath, ProcessListMode::Automatic);
  const TLpModuleInfoArray psapi = Table(ProcessNames::FullPath, ProcessListMode::PsapiOnly);
  const TLpModuleInfoArray again = Table(ProcessNames::FullPath, ProcessListMode::Automatic);
  std::map<uint32_t, std::string> first, second;
  for (const auto& e : automatic) first[e.ProcessID] = e.FileName;
  for (const auto& e : again) second[e.ProcessID] = e.FileName;
  int compared = 0;
  for (const auto& e : psapi) {
    auto f = first.find(e.ProcessID);
    auto s = second.find(e.ProcessID);
    // A process that came or went between the tables is not compared.
    if (f == first.end() || s == second.end() || f->second != s->second) continue;
    ++compared;
    if (e.FileName != "UNKNOWN") {
      EXPECT_EQ(e.FileName, f->second) << "id " << e.ProcessID;
    }
  }
  EXPECT_GT(compared, 0);
  const TLpModuleInfo* mine = EntryOf(psapi, a.Pid());
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(SamePath(mine->FileName, exe)) << mine->FileName;
}

// The poll's table: the processes of the wanted file names with their whole path, every other
// one with only its file name, as the whole table names it.
TEST_F(ProcessTableTest, SnapshotTableReadsPathsOnlyForTheWantedFileNames) {
  const std::string wantedExe = bundle_.PlaceStandin("procs\\Wanted.exe");
  const std::string otherExe = bundle_.PlaceStandin("procs\\other.exe");
  TestProcess& w1 = Start(wantedExe);
  TestProcess& w2 = Start(wantedExe);
  TestProcess& o = Start(otherExe);
  WaitStarted(w1);
  WaitStarted(w2);
  WaitStarted(o);

  const TLpModuleInfoArray full = Table(ProcessNames::FullPath, ProcessListMode::Automatic);
  const TLpModuleInfoArray snapshot = SnapshotTable({"httpd.exe", "WANTED.EXE"});
  const TLpModuleInfoArray fullAgain = Table(ProcessNames::FullPath, ProcessListMode::Automatic);

  for (TestProcess* p : {&w1, &w2}) {
    const TLpModuleInfo* e = EntryOf(snapshot, p->Pid());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->FileName, EntryOf(full, p->Pid())->FileName);
    EXPECT_TRUE(SamePath(e->FileName, wantedExe)) << e->FileName;
  }
  const TLpModuleInfo* other = EntryOf(snapshot, o.Pid());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(SamePath(other->FileName, "other.exe")) << other->FileName;

  // Every process that both whole tables name alike: its file name, or its path when wanted.
  std::map<uint32_t, std::string> before, after;
  for (const auto& e : full) before[e.ProcessID] = e.FileName;
  for (const auto& e : fullAgain) after[e.ProcessID] = e.FileName;
  int compared = 0;
  for (const auto& e : snapshot) {
    auto b = before.find(e.ProcessID);
    auto a = after.find(e.ProcessID);
    if (b == before.end() || a == after.end() || b->second != a->second) continue;
    if (b->second == "UNKNOWN") continue;  // unreadable: its file name is not known there
    ++compared;
    // Both names asked for: Apache stand-ins of tests running beside this one are wanted too.
    const std::string name = ExtractExeName(b->second);
    const bool wanted = SamePath(name, "Wanted.exe") || SamePath(name, "httpd.exe");
    if (wanted) {
      EXPECT_EQ(e.FileName, b->second);
    } else {
      EXPECT_TRUE(SamePath(e.FileName, ExtractExeName(b->second)))
          << "id " << e.ProcessID << ": " << e.FileName << " vs " << b->second;
    }
  }
  EXPECT_GE(compared, 3);
}

TEST_F(ProcessTableTest, SnapshotTableLeavesNoHandleOpen) {
  const std::string exe = bundle_.PlaceStandin("procs\\httpd.exe");
  TestProcess& a = Start(exe);
  WaitStarted(a);
  const std::vector<std::string> wanted = {"httpd.exe", "mysqld.exe", "SlimFTPd.exe"};
  SnapshotTable(wanted);  // what the system keeps for good is counted
  const uint32_t before = test::OwnHandleCount();
  ASSERT_GT(before, 0u) << "cannot count this process's handles here";
  for (int i = 0; i < 20; ++i) SnapshotTable(wanted);
  EXPECT_EQ(test::OwnHandleCount(), before);
  const TLpModuleInfoArray table = SnapshotTable(wanted);
  const TLpModuleInfo* e = EntryOf(table, a.Pid());
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(SamePath(e->FileName, exe)) << e->FileName;
}

// A process of any name: its exact path in every table (the image-name query and the module
// list both read in UTF-16), its exact file name from the snapshot, and found by that name,
// A..Z folded, among the wanted ones.
TEST_F(ProcessTableTest, ProcessOfAnyNameIsNamedExactlyInEveryTable) {
  const std::string exe = bundle_.PlaceStandin("開発 ə 🚀\\サーバー 🚀.exe");
  TestProcess& p = Start(exe);
  WaitStarted(p);
  for (ProcessListMode mode : {ProcessListMode::Automatic, ProcessListMode::PsapiOnly}) {
    SCOPED_TRACE(mode == ProcessListMode::Automatic ? "automatic" : "module list");
    const TLpModuleInfoArray paths = Table(ProcessNames::FullPath, mode);
    const TLpModuleInfo* full = EntryOf(paths, p.Pid());
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->FileName, exe);
    const TLpModuleInfoArray names = Table(ProcessNames::ExeName, mode);
    const TLpModuleInfo* name = EntryOf(names, p.Pid());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->FileName, "サーバー 🚀.exe");
  }
  const TLpModuleInfoArray wanted = SnapshotTable({"サーバー 🚀.EXE"});
  const TLpModuleInfo* e = EntryOf(wanted, p.Pid());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName, exe);
  const TLpModuleInfoArray unwanted = SnapshotTable({"httpd.exe"});
  e = EntryOf(unwanted, p.Pid());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->FileName, "サーバー 🚀.exe");
}

// The fixed name belongs to id 0 only, and that id carries nothing else, in both tables. (Wine
// does not list it; the naming itself is covered by NtProcessNameTest.)
TEST_F(ProcessTableTest, FixedNamesOnlyOnTheirIds) {
  const std::vector<std::string> wanted = {"httpd.exe", "mysqld.exe", "SlimFTPd.exe"};
  for (ProcessListMode mode : {ProcessListMode::Automatic, ProcessListMode::PsapiOnly}) {
    for (ProcessNames names : {ProcessNames::FullPath, ProcessNames::ExeName}) {
      TLpModuleInfoArray both = Table(names, mode);
      const TLpModuleInfoArray snapshot = SnapshotTable(wanted, names);
      both.insert(both.end(), snapshot.begin(), snapshot.end());
      for (const auto& e : both) {
        if (e.ProcessID == 0) {
          EXPECT_EQ(e.FileName, "System Idle Process");
        }
        if (e.FileName == "System Idle Process") {
          EXPECT_EQ(e.ProcessID, 0u);
        }
      }
    }
  }
}

// Both word sizes of the stand-in are found by path in the table of this build.
TEST_F(ProcessTableTest, FindsStandinsOfBothWordSizes) {
  struct Kind {
    const char* name;
    std::string standin;
  };
  std::vector<Kind> kinds = {{"64-bit", test::StandinPath64()}};
  const bool with32 = test::CanRun32Bit();
  if (with32) kinds.push_back({"32-bit", test::StandinPath32()});
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::string exe = bundle_.PlaceStandin(std::string("bits\\") + k.name + "\\httpd.exe",
                                                 k.standin);
    TestProcess& p = Start(exe);
    WaitStarted(p);
    const TLpModuleInfoArray table = Table(ProcessNames::FullPath, ProcessListMode::Automatic);
    const TLpModuleInfo* e = EntryOf(table, p.Pid());
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(SamePath(e->FileName, exe)) << e->FileName;
  }
  if (!with32) GTEST_SKIP() << "64-bit part passed; this machine cannot run 32-bit programs";
}

}  // namespace
}  // namespace tarn
