// Detection against real processes: stand-ins placed as the three servers in a bundle, the
// executable settings read from its config.ini, the real process table, and DetectServers.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/ansi.h"
#include "core/control.h"
#include "core/platform.h"
#include "core/platform_win32.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/unicode.h"
#include "support/test_env.h"

namespace tarn {
namespace {

using test::TempBundle;
using test::TestProcess;

// The real process table and the real path forms, and nothing else: detection must not launch,
// signal, pause, ask, look at ports or read the clock.
class RealTablePlatform : public Platform {
 public:
  TLpModuleInfoArray GetProcessList(const std::vector<std::string>& exeNames) override {
    lastTable = real_.GetProcessList(exeNames);
    return lastTable;
  }
  int32_t RunProcess(const std::string& exe, const std::optional<std::string>&,
                     const std::string&, const std::string&) override {
    ADD_FAILURE() << "detection launched " << exe;
    return -1;
  }
  bool RunCommandAndWait(const std::string& cmd, unsigned) override {
    ADD_FAILURE() << "detection ran " << cmd;
    return false;
  }
  bool RunShownAndWait(const std::string& cmd) override {
    ADD_FAILURE() << "detection ran " << cmd;
    return false;
  }
  bool SignalEvent(const std::string& name) override {
    ADD_FAILURE() << "detection signalled " << name;
    return false;
  }
  void Pause(unsigned) override { ADD_FAILURE() << "detection paused"; }
  void WaitSlice(unsigned) override { ADD_FAILURE() << "detection waited"; }
  int ShowMessageBox(const std::string& text, const std::string&, unsigned) override {
    ADD_FAILURE() << "detection showed " << text;
    return kIdOk;
  }
  void ProcessMessages() override { ADD_FAILURE() << "detection dispatched messages"; }
  bool Terminated() const override { return false; }
  std::unique_ptr<HeldProcess> HoldProcess(uint32_t id) override {
    ADD_FAILURE() << "detection opened " << id;
    return nullptr;
  }
  std::string FullPathName(const std::string& path) override { return real_.FullPathName(path); }
  std::optional<std::string> FinalPathName(const std::string& path) override {
    return real_.FinalPathName(path);
  }
  std::optional<std::string> FinalPathNameWithin(const std::string& path,
                                                 unsigned boundMs) override {
    return real_.FinalPathNameWithin(path, boundMs);
  }
  std::vector<PortListener> TcpListeners() override {
    ADD_FAILURE() << "detection looked at the ports";
    return {};
  }
  std::vector<RunningService> RunningDependents(const std::string& name) override {
    ADD_FAILURE() << "detection asked for the dependents of " << name;
    return {};
  }
  std::vector<RunningService> ServicesInProcess(uint32_t id) override {
    ADD_FAILURE() << "detection asked for the services of " << id;
    return {};
  }
  uint32_t TickCount() override {
    ADD_FAILURE() << "detection read the clock";
    return 0;
  }
  ServerFacts ServerFactsOf(const std::string& appDir) override {
    ADD_FAILURE() << "detection read the servers' facts of " << appDir;
    return {};
  }
  bool CanCreateFilesIn(const std::string& folder) override {
    ADD_FAILURE() << "detection probed " << folder;
    return false;
  }
  std::optional<std::string> UserTempFolder() override {
    ADD_FAILURE() << "detection asked for the temporary folder";
    return std::nullopt;
  }

  TLpModuleInfoArray lastTable;

 private:
  Win32Platform real_;
};

// Where the stand-ins live inside the bundle: below a folder with a Cyrillic name, so that a
// setting can differ from the process path in the case of a Cyrillic letter alone.
constexpr const char* kServerFolder = "Сервер\\";
constexpr const char* kServerFolderLowered = "сервер\\";

struct Placement {
  ServerId id;
  const char* key;
  const char* relative;
};
const Placement kPlacements[] = {
    {ServerId::Apache, "ApacheExe", "apache\\bin\\httpd.exe"},
    {ServerId::MySql, "MySQLExe", "mysql\\bin\\mysqld.exe"},
    {ServerId::FtpServ, "FTPServ", "ftpserv\\SlimFTPd.exe"},
};

class DetectTest : public testing::Test {
 protected:
  // Places and starts the three stand-ins below folder; returns their ids in the order of
  // kPlacements.
  std::vector<uint32_t> StartServers(const std::string& folder = kServerFolder) {
    std::vector<uint32_t> pids;
    for (const auto& p : kPlacements) {
      const std::string exe = bundle_.PlaceStandin(folder + p.relative);
      processes_.push_back(std::make_unique<TestProcess>(exe));
      EXPECT_TRUE(processes_.back()->Started()) << exe;
      pids.push_back(processes_.back()->Pid());
    }
    const bool logged = test::WaitUntil(
        [&] { return test::RecordsOf(bundle_.ReadLog(), "start").size() >= pids.size(); }, 20000);
    if (!logged) {
      std::string state;
      for (uint32_t pid : pids)
        state += " " + std::to_string(pid) + (test::ProcessAlive(pid) ? " runs" : " ended");
      ADD_FAILURE() << "stand-ins did not all log their start:" << state << "; log:\n"
                    << (bundle_.Exists("standin.log") ? bundle_.ReadFile("standin.log") : "none");
    }
    return pids;
  }

  // config.ini as an older panel wrote it, in the ANSI code page; or in UTF-8 with its mark.
  enum class Encoding { Ansi, Utf8 };
  void WriteSettings(const std::vector<std::string>& values, Encoding encoding = Encoding::Ansi) {
    std::string ini = "[Files]\r\n";
    for (size_t i = 0; i < values.size(); ++i)
      ini += std::string(kPlacements[i].key) + "=" + values[i] + "\r\n";
    if (encoding == Encoding::Utf8) {
      bundle_.WriteFile("config.ini", std::string(kUtf8Bom) + ini);
      return;
    }
    const std::optional<std::string> ansi = AnsiFromUtf8(ini);
    ASSERT_TRUE(ansi) << "not in the ANSI code page: " << ini;
    bundle_.WriteFile("config.ini", *ansi);
  }

  // Reads the settings from the bundle's config.ini as the panel does at start-up, then detects.
  void Detect() {
    control_.SetSettings(&settings_);
    control_.ReadExecutables();
    control_.DetectServers();
  }

  TempBundle bundle_{"detect"};
  std::vector<std::unique_ptr<TestProcess>> processes_;  // ended before bundle_ goes
  RealTablePlatform platform_;
  ProfileFile settings_{bundle_.Path("config.ini")};
  ServerControl control_{platform_, bundle_.Dir()};
};

enum class Form { Relative, LeadingBackslash, Absolute };
// A setting may differ from the process's path in the case of A..Z, or of a Cyrillic letter:
// the texts then differ, but the file system (case-blind for every letter) opens the same
// file, whose final path is the process's path. Either form matching finds the server.
enum class Variant { Exact, AsciiCase, CyrillicCase };

struct DetectCase {
  const char* name;
  Form form;
  Variant variant;
  bool found;
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class DetectCaseTest : public DetectTest, public testing::WithParamInterface<DetectCase> {};

std::string UpperAscii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

TEST_P(DetectCaseTest, FindsTheServersByTheirSettings) {
  const DetectCase& c = GetParam();
  const std::string appDir = bundle_.Dir();
  ASSERT_EQ(appDir[1], ':') << "the bundle must lie on a drive: " << appDir;

  std::vector<std::string> values;
  for (const auto& p : kPlacements) {
    std::string value = std::string(c.variant == Variant::CyrillicCase ? kServerFolderLowered
                                                                      : kServerFolder) +
                        p.relative;
    if (c.form == Form::LeadingBackslash) value = appDir.substr(2) + value;
    if (c.form == Form::Absolute) value = appDir + value;
    if (c.variant == Variant::AsciiCase) value = UpperAscii(value);
    values.push_back(value);
  }
  WriteSettings(values);
  const std::vector<uint32_t> pids = StartServers();

  Detect();

  for (size_t i = 0; i < pids.size(); ++i) {
    const ServerId id = kPlacements[i].id;
    SCOPED_TRACE(values[i]);
    if (c.found) {
      EXPECT_EQ(control_.ProcessId(id), static_cast<int32_t>(pids[i]));
      EXPECT_TRUE(control_.IsRunning(id));
    } else {
      EXPECT_EQ(control_.ProcessId(id), -1);
      EXPECT_FALSE(control_.IsRunning(id));
    }
  }
  // Processes is the table just taken.
  const auto& processes = *control_.Processes();
  ASSERT_EQ(processes.size(), platform_.lastTable.size());
  for (size_t i = 0; i < processes.size(); ++i) {
    EXPECT_EQ(processes[i].ProcessID, platform_.lastTable[i].ProcessID);
    EXPECT_EQ(processes[i].FileName, platform_.lastTable[i].FileName);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, DetectCaseTest,
    testing::Values(
        DetectCase{"RelativeExact", Form::Relative, Variant::Exact, true},
        DetectCase{"RelativeAsciiCase", Form::Relative, Variant::AsciiCase, true},
        DetectCase{"RelativeCyrillicCase", Form::Relative, Variant::CyrillicCase, true},
        DetectCase{"BackslashExact", Form::LeadingBackslash, Variant::Exact, true},
        DetectCase{"BackslashAsciiCase", Form::LeadingBackslash, Variant::AsciiCase, true},
        DetectCase{"BackslashCyrillicCase", Form::LeadingBackslash, Variant::CyrillicCase, true},
        DetectCase{"AbsoluteExact", Form::Absolute, Variant::Exact, true},
        DetectCase{"AbsoluteAsciiCase", Form::Absolute, Variant::AsciiCase, true},
        DetectCase{"AbsoluteCyrillicCase", Form::Absolute, Variant::CyrillicCase, true}),
    [](const testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// Apache as a parent with its child: two processes of one path; the id is the one that comes
// first in the table, and the server runs.
TEST_F(DetectTest, ParentAndChildOfApacheGiveTheFirstInTableOrder) {
  const std::string relative = std::string(kServerFolder) + kPlacements[0].relative;
  const std::string exe = bundle_.PlaceStandin(relative);
  bundle_.SetStandinOptions(relative, {"child=1"});
  WriteSettings({relative});
  TestProcess parent(exe);
  ASSERT_TRUE(parent.Started());
  ASSERT_TRUE(test::WaitUntil(
      [&] { return test::RecordsOf(bundle_.ReadLog(), "start").size() >= 2; }, 20000))
      << "the child did not start";

  Detect();

  int32_t first = -1;
  int matching = 0;
  for (const auto& e : platform_.lastTable) {
    if (LowerAscii(e.FileName) != LowerAscii(exe)) continue;
    if (first == -1) first = static_cast<int32_t>(e.ProcessID);
    ++matching;
  }
  EXPECT_EQ(matching, 2);
  EXPECT_EQ(control_.ProcessId(ServerId::Apache), first);
  EXPECT_TRUE(control_.IsRunning(ServerId::Apache));
  EXPECT_FALSE(control_.IsRunning(ServerId::MySql)) << "nothing of MySQL was started";
}

// A copy of the server's executable elsewhere has the wanted file name, so its path is read, and
// it is not the server.
TEST_F(DetectTest, ACopyOfTheExecutableElsewhereIsNotTheServer) {
  const std::string relative = std::string(kServerFolder) + kPlacements[1].relative;
  const std::string copy = bundle_.PlaceStandin("copy\\mysqld.exe");
  bundle_.PlaceStandin(relative);
  WriteSettings({kPlacements[0].relative, relative});
  TestProcess running(copy);
  ASSERT_TRUE(running.Started()) << "error " << running.StartError();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return !test::RecordsOf(bundle_.ReadLog(), "start").empty(); }, 20000));

  Detect();
  EXPECT_EQ(control_.ProcessId(ServerId::MySql), -1);
  EXPECT_FALSE(control_.IsRunning(ServerId::MySql));
  bool read = false;
  for (const auto& e : platform_.lastTable)
    if (e.ProcessID == running.Pid()) read = SamePath(e.FileName, copy);
  EXPECT_TRUE(read) << "the copy's path was not read";
}

// The shipped panel is 32-bit; a server of either word size must be found by the table of
// either build.
TEST_F(DetectTest, FindsAnApacheOfTheOtherWordSize) {
  const bool this64 = sizeof(void*) == 8;
  if (this64 && !test::CanRun32Bit())
    GTEST_SKIP() << "this machine cannot run 32-bit programs";
  const std::string relative = std::string(kServerFolder) + kPlacements[0].relative;
  const std::string exe =
      bundle_.PlaceStandin(relative, this64 ? test::StandinPath32() : test::StandinPath64());
  WriteSettings({relative});
  TestProcess apache(exe);
  ASSERT_TRUE(apache.Started()) << "error " << apache.StartError();
  ASSERT_TRUE(test::WaitUntil(
      [&] { return !test::RecordsOf(bundle_.ReadLog(), "start").empty(); }, 20000));

  Detect();
  EXPECT_EQ(control_.ProcessId(ServerId::Apache), static_cast<int32_t>(apache.Pid()));
  EXPECT_TRUE(control_.IsRunning(ServerId::Apache));
}

// Slashes, "." and ".." and doubled backslashes in the settings name the file the system
// resolves them to, and detection finds the servers by it.
TEST_F(DetectTest, SettingsInOtherSpellingsOfThePathFindTheServers) {
  const std::vector<std::string> values = {
      std::string("./") + kServerFolder + "apache/bin/httpd.exe",
      std::string(kServerFolder) + "mysql\\bin\\..\\bin\\.\\mysqld.exe",
      std::string(kServerFolder) + "ftpserv\\\\SlimFTPd.exe"};
  WriteSettings(values);
  const std::vector<uint32_t> pids = StartServers();

  Detect();

  for (size_t i = 0; i < pids.size(); ++i) {
    const ServerId id = kPlacements[i].id;
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(control_.ProcessId(id), static_cast<int32_t>(pids[i]));
    EXPECT_PRED2(SamePath, control_.ServerPath(id),
                 bundle_.Path(std::string(kServerFolder) + kPlacements[i].relative));
  }
}

// Any text Windows can hold reaches the system and comes back exactly: an unpaired surrogate
// (which NTFS allows in a name), a surrogate pair, characters of no ANSI code page.
TEST(FullPathNameTest, KeepsNamesOfAnyText) {
  Win32Platform platform;
  for (const std::string& name : {Utf8FromUtf16(u"x\xD83D y"), Utf8FromUtf16(u"\xDC00"),
                                 std::string("開発 ə 🚀"), std::string("Сервер")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(platform.FullPathName("C:\\a\\" + name + "\\.\\b\\..\\" + name + ".exe"),
              "C:\\a\\" + name + "\\" + name + ".exe");
  }
}

// A bundle in a folder whose name no ANSI code page holds, a character beyond the Basic
// Multilingual Plane among it, named in a UTF-8 config.ini in each form of a setting: each
// server is found, by its exact path.
TEST_F(DetectTest, FindsTheServersInAFolderOfAnyName) {
  const std::string folder = "開発 ə 🚀\\";
  const std::string appDir = bundle_.Dir();
  const std::vector<std::string> values = {folder + kPlacements[0].relative,
                                           appDir + folder + kPlacements[1].relative,
                                           appDir.substr(2) + folder + kPlacements[2].relative};
  WriteSettings(values, Encoding::Utf8);
  const std::vector<uint32_t> pids = StartServers(folder);

  Detect();

  for (size_t i = 0; i < pids.size(); ++i) {
    const ServerId id = kPlacements[i].id;
    SCOPED_TRACE(values[i]);
    EXPECT_EQ(control_.ProcessId(id), static_cast<int32_t>(pids[i]));
    EXPECT_TRUE(control_.IsRunning(id));
    EXPECT_EQ(control_.ServerPath(id), bundle_.Path(folder + kPlacements[i].relative));
  }
}

}  // namespace
}  // namespace tarn
