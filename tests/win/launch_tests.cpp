// Launching servers and running hook commands for real, with stand-ins in a temporary bundle.
// This program also serves as its own child: started with --report-startup=<file>, it writes
// down how it was started and ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/fileio.h"
#include "core/platform_win32.h"
#include "core/process_table_win32.h"
#include "core/profile.h"
#include "core/text.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "support/in_bundle.h"
#include "support/test_env.h"

namespace tarn {
namespace {

using test::InBundle;
using test::RecordsOf;
using test::StandinRecord;
using test::WaitUntil;

constexpr char kReportOption[] = "--report-startup=";
constexpr unsigned kNoExit = 0;  // bound at exit, for waits while the application runs on
// A folder whose name no ANSI code page holds, with a character beyond the Basic Multilingual
// Plane (a surrogate pair in UTF-16).
constexpr char kAnyName[] = "開発 ə 🚀\\";

std::string OwnPath() {
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, ARRAYSIZE(buf));
  return Utf8(std::wstring_view(buf, n));
}

int ReportStartup(const std::string& file) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const HWND console = GetConsoleWindow();
  const std::string text =
      "flags=" + std::to_string(si.dwFlags) + "\r\nshow=" + std::to_string(si.wShowWindow) +
      "\r\npriority=" + std::to_string(GetPriorityClass(GetCurrentProcess())) +
      "\r\nconsole=" + (console ? "1" : "0") +
      "\r\nvisible-console=" + (console && IsWindowVisible(console) ? "1" : "0") +
      "\r\nfolder=" + ExecutableFolder() + "\r\n";
  UniqueHandle out(CreateFileW(Wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  if (!out || !WriteFile(out.Get(), text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr))
    return 3;
  return 0;
}

// A window that counts the messages posted to it.
class PostBox {
 public:
  static constexpr UINT kMessage = WM_APP + 7;
  PostBox() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &PostBox::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassExW(&wc);
    hwnd_ = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~PostBox() {
    DestroyWindow(hwnd_);
    UnregisterClassW(kClass, GetModuleHandleW(nullptr));
  }
  PostBox(const PostBox&) = delete;
  PostBox& operator=(const PostBox&) = delete;

  bool Post() { return PostMessageW(hwnd_, kMessage, 0, 0); }
  int Received() const { return received_; }

 private:
  static constexpr const wchar_t* kClass = L"TarnLaunchTestPostBox";
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<PostBox*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && msg == kMessage) {
      ++self->received_;
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
  }
  HWND hwnd_ = nullptr;
  int received_ = 0;
};

// Takes away whatever a test left in this thread's queue.
void DrainQueue() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST_F(InBundle, ServersStartWithTheirOwnParametersAndWorkingFolders) {
  struct Row {
    ServerId id;
    const char* exe;
    const char* workDir;  // relative to the bundle
  };
  const Row rows[] = {{ServerId::Apache, "apache\\bin\\httpd.exe", ""},
                      {ServerId::MySql, "mysql\\bin\\mysqld.exe", ""},
                      {ServerId::FtpServ, "ftpserv\\SlimFTPd.exe", "ftpserv\\"}};
  for (const Row& row : rows) bundle_.PlaceStandin(row.exe);

  Win32Platform platform;
  ServerControl control(platform, bundle_.Dir());
  control.SetInitHostsEnabled(false);
  control.StartAll();

  ASSERT_TRUE(WaitUntil([&] { return RecordsOf(bundle_.ReadLog(), "start").size() >= 3; }, 20000));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.exe);
    const auto start = StartOf(row.exe);
    ASSERT_TRUE(start.has_value());
    EXPECT_TRUE(control.IsRunning(row.id));
    EXPECT_EQ(static_cast<int32_t>(start->pid), control.ProcessId(row.id));
    EXPECT_PRED2(SamePath, bundle_.Dir() + row.workDir, start->workDir);
  }
  // Exactly the parameter text, leading blank included, and nothing of the program's name.
  EXPECT_EQ(" --standalone", StartOf("mysql\\bin\\mysqld.exe")->commandLine);
  // Consoles without windows: nothing a default terminal could take over and show.
  EXPECT_TRUE(RecordsOf(bundle_.ReadLog(), "console-window").empty());
}

// A bundle in a folder of any name: the server starts from its exact path in its own folder,
// the table finds it by that path (the image name read in UTF-16, a surrogate pair included),
// the system resolves its final path to the same text, and the stop finds and ends it.
TEST_F(InBundle, ServerInAFolderOfAnyNameStartsThereAndIsFoundAndStoppedByItsPath) {
  const std::string appDir = bundle_.Dir() + kAnyName;
  const std::string relative = std::string(kAnyName) + "ftpserv\\SlimFTPd.exe";
  const std::string exe = bundle_.PlaceStandin(relative);
  Win32Platform platform;
  ServerControl control(platform, appDir);
  control.SetInitHostsEnabled(false);

  control.Start(ServerId::FtpServ);
  ASSERT_TRUE(control.IsRunning(ServerId::FtpServ));
  ASSERT_TRUE(WaitUntil([&] { return StartOf(relative).has_value(); }, 20000));
  const auto start = StartOf(relative);
  EXPECT_EQ(exe, start->exe);
  EXPECT_EQ(appDir + "ftpserv\\", start->workDir);
  EXPECT_EQ(static_cast<int32_t>(start->pid), control.ProcessId(ServerId::FtpServ));
  EXPECT_EQ(exe, control.ServerPath(ServerId::FtpServ));
  EXPECT_EQ("\\\\?\\" + exe, platform.FinalPathName(exe));
  // Asked on a thread of its own, the answer is the same.
  EXPECT_EQ("\\\\?\\" + exe, platform.FinalPathNameWithin(exe, 10000));
  EXPECT_EQ(std::nullopt, platform.FinalPathNameWithin(exe + ".gone", 10000));
  bool found = false;
  for (const TLpModuleInfo& p : platform.GetProcessList({"SlimFTPd.exe"})) {
    if (p.ProcessID != start->pid) continue;
    found = true;
    EXPECT_EQ(exe, p.FileName);
  }
  EXPECT_TRUE(found) << "not in the table";

  control.Stop(ServerId::FtpServ);
  EXPECT_FALSE(control.IsRunning(ServerId::FtpServ));
  EXPECT_TRUE(WaitUntil([&] { return !test::ProcessAlive(start->pid); }, 10000));
}

// A server's output goes to its console file when that can be made; when it cannot (its
// folder is gone), the server starts all the same, with nowhere for its output.
TEST_F(InBundle, ServerOutputGoesToItsFileOrTheLaunchGoesOnWithout) {
  const std::string relative = "apache\\bin\\httpd.exe";
  const std::string exe = bundle_.PlaceStandin(relative);
  bundle_.SetStandinOptions(relative, {"stdout=out", "stderr=err", "exit=0"});
  Win32Platform platform;
  for (const char* file : {"httpd.exe.console.log", "gone\\httpd.exe.console.log"}) {
    SCOPED_TRACE(file);
    const size_t before = bundle_.Records("start", relative).size();
    ASSERT_NE(-1, platform.RunProcess(exe, std::nullopt, "", bundle_.Path(file)));
    ASSERT_TRUE(
        WaitUntil([&] { return bundle_.Records("start", relative).size() > before; }, 20000));
  }
  ASSERT_TRUE(WaitUntil([&] { return bundle_.ReadFile("httpd.exe.console.log").size() == 10; },
                        20000));
  EXPECT_EQ(bundle_.ReadFile("httpd.exe.console.log"), "out\r\nerr\r\n");
  EXPECT_FALSE(bundle_.Exists("gone"));
}

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(Wide(folder + "*").c_str(), &found));
  if (!search) return names;
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search.Get(), &found));
  return names;
}

// The console folder is chosen by whether a file can be made in it; the probe leaves nothing.
TEST_F(InBundle, ConsoleFolderProbeTakesOnlyAFolderThatTakesFilesAndLeavesNothing) {
  Win32Platform platform;
  bundle_.WriteFile(std::string(kAnyName) + "temp\\readme.txt", "");
  bundle_.WriteFile("file", "");
  struct Row {
    std::string folder;
    bool takes;
  };
  const Row rows[] = {
      {bundle_.Path(std::string(kAnyName) + "temp\\"), true},
      {bundle_.Path("missing\\"), false},
      {bundle_.Path("file\\"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.folder);
    EXPECT_EQ(platform.CanCreateFilesIn(row.folder), row.takes);
  }
  EXPECT_EQ(NamesIn(rows[0].folder), std::vector<std::string>{"readme.txt"});
  EXPECT_FALSE(bundle_.Exists("missing"));

  const std::optional<std::string> temp = platform.UserTempFolder();
  ASSERT_TRUE(temp);
  EXPECT_EQ(temp->back(), '\\');
  EXPECT_TRUE(DirectoryExists(*temp));
}

// A hook command naming a program and arguments in a folder of any name reaches the program
// exactly, and its exit code counts.
TEST_F(InBundle, HookInAFolderOfAnyNameGetsItsExactCommandLine) {
  const std::string relative = std::string(kAnyName) + "php\\php.exe";
  const std::string php = bundle_.PlaceStandin(relative);
  bundle_.SetStandinOptions(relative, {"exit=0"});
  const std::string command = "\"" + php + "\" -n \"" + bundle_.Dir() + kAnyName + "Сервер.php\"";
  Win32Platform platform;
  EXPECT_TRUE(platform.RunCommandAndWait(command, kNoExit));
  const auto starts = bundle_.Records("start", relative);
  ASSERT_EQ(1u, starts.size());
  EXPECT_EQ(command, starts[0].commandLine);
  EXPECT_EQ(php, starts[0].exe);
}

// A program in a folder of any name knows its own folder (where the panel finds config.ini).
TEST_F(InBundle, ProgramInAFolderOfAnyNameKnowsItsFolder) {
  const std::string folder = bundle_.Dir() + kAnyName;
  const std::string copy =
      bundle_.PlaceStandin(std::string(kAnyName) + "launch_tests.exe", OwnPath());
  const std::string report = folder + "report.txt";
  Win32Platform platform;
  ASSERT_NE(-1, platform.RunProcess(copy, std::nullopt,
                                    std::string("launch_tests ") + kReportOption + report, ""));
  std::string text;
  ASSERT_TRUE(WaitUntil(
      [&] {
        try {
          text = bundle_.ReadFile(std::string(kAnyName) + "report.txt");
        } catch (const std::exception&) {
          return false;
        }
        return text.find("folder=") != std::string::npos;
      },
      20000));
  EXPECT_NE(std::string::npos, text.find("\r\nfolder=" + folder + "\r\n")) << text;
}

// Both kinds of launch start the child hidden, at normal priority, and in a console without
// a window.
TEST_F(InBundle, LaunchesAreHidden) {
  for (const bool hook : {false, true}) {
    SCOPED_TRACE(hook ? "hook command" : "server launch");
    const std::string report = bundle_.Path(hook ? "hook.txt" : "server.txt");
    Win32Platform platform;
    if (hook) {
      EXPECT_TRUE(platform.RunCommandAndWait("\"" + OwnPath() + "\" " + kReportOption + report,
                                             kNoExit));
    } else {
      EXPECT_NE(-1, platform.RunProcess(OwnPath(), std::nullopt,
                                        std::string("launch_tests ") + kReportOption + report, ""));
    }
    ASSERT_TRUE(WaitUntil([&] { return bundle_.Exists(hook ? "hook.txt" : "server.txt"); },
                          20000));
    std::string text;
    ASSERT_TRUE(WaitUntil(
        [&] {
          try {
            text = bundle_.ReadFile(hook ? "hook.txt" : "server.txt");
          } catch (const std::exception&) {
            return false;
          }
          return text.find("visible-console=") != std::string::npos;
        },
        20000));
    EXPECT_NE(std::string::npos, text.find("flags=" + std::to_string(STARTF_USESHOWWINDOW) + "\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("show=" + std::to_string(SW_HIDE) + "\r\n")) << text;
    EXPECT_NE(std::string::npos,
              text.find("priority=" + std::to_string(NORMAL_PRIORITY_CLASS) + "\r\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\r\nconsole=0")) << text;
    EXPECT_NE(std::string::npos, text.find("visible-console=0")) << text;
  }
}

// A hook that is a batch file runs through the command interpreter in a console without a
// window, and is waited for to its end: the program it starts has ended and given the
// batch file's result when the wait returns.
struct BatchCase {
  const char* name;
  const char* options;  // of the stand-in the batch file starts
  bool result;
  size_t timedExits;    // the stand-in's "timed-exit" records once the wait has returned
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchHook : public InBundle, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchHook, RunsAndIsWaitedFor) {
  const BatchCase& c = GetParam();
  bundle_.PlaceStandin("php\\php.exe");
  bundle_.WriteFile("etc\\hook.bat", std::string("@php\\php.exe ") + c.options + "\r\n");
  Win32Platform platform;
  EXPECT_EQ(c.result, platform.RunCommandAndWait("etc\\hook.bat", kNoExit));
  const auto log = bundle_.ReadLog();
  EXPECT_EQ(1u, RecordsOf(log, "start").size());
  EXPECT_EQ(c.timedExits, RecordsOf(log, "timed-exit").size()) << "the hook was not waited for";
  EXPECT_TRUE(RecordsOf(log, "console-window").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchHook,
    ::testing::Values(BatchCase{"Succeeds", "--standin-wait=300", true, 1},
                      BatchCase{"Fails", "--standin-exit=1", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InBundle, HooksRunTheConfiguredCommandLinesAroundApache) {
  bundle_.PlaceStandin("apache\\bin\\httpd.exe");
  bundle_.PlaceStandin("php\\php.exe");
  bundle_.SetStandinOptions("php\\php.exe", {"exit=0"});
  bundle_.WriteFile("config.ini",
                    "[Tools]\r\nInitCommand=php\\php.exe -n etc\\my_init.php\r\n"
                    "RestoreCommand=php\\php.exe -n \"etc\\my restore.php\"\r\n");
  ProfileFile settings(bundle_.Path("config.ini"));
  Win32Platform platform;
  ServerControl control(platform, bundle_.Dir());
  control.SetSettings(&settings);

  control.Start(ServerId::Apache);
  ASSERT_TRUE(control.IsRunning(ServerId::Apache));
  control.Stop(ServerId::Apache);
  ASSERT_TRUE(WaitUntil([&] { return !RecordsOf(bundle_.ReadLog(), "clean-exit").empty(); },
                        20000));

  std::vector<std::string> seen;
  for (const StandinRecord& r : bundle_.ReadLog()) {
    std::string line = r.event + " " + ExtractExeName(r.exe);
    if (ExtractExeName(r.exe) == "php.exe") line += " [" + r.commandLine + "]";
    seen.push_back(line);
  }
  const std::vector<std::string> expected = {
      "start php.exe [php\\php.exe -n etc\\my_init.php]", "start httpd.exe",
      "start php.exe [php\\php.exe -n \"etc\\my restore.php\"]", "clean-exit httpd.exe"};
  EXPECT_EQ(expected, seen);
}

// Once the application is ending, a hook still gets the bound to end by itself: a restore hook
// that takes two seconds runs to its end, and reports its own result.
TEST_F(InBundle, HookAtExitRunsToItsEndWithinTheBound) {
  bundle_.PlaceStandin("php\\php.exe");
  Win32Platform platform([] {}, [] { return true; });
  const ULONGLONG before = GetTickCount64();
  EXPECT_TRUE(platform.RunCommandAndWait("php\\php.exe --standin-wait=2000",
                                         ServerControl::kStopTimeoutMs));
  EXPECT_GE(GetTickCount64() - before, 1900u);
  EXPECT_EQ(1u, RecordsOf(bundle_.ReadLog(), "timed-exit").size()) << "the hook was cut";
}

// A hook that never ends keeps running until the application is told to terminate, then for
// the bound, and is then terminated; a terminated hook counts as failed.
TEST_F(InBundle, EndlessHookIsTerminatedAtTheBoundOnceTheApplicationTerminates) {
  bundle_.PlaceStandin("php\\php.exe");
  constexpr unsigned kBoundMs = 1000;
  for (const bool byQuitMessage : {true, false}) {
    SCOPED_TRACE(byQuitMessage ? "WM_QUIT taken by the wait" : "application's own state");
    int dispatches = 0;
    std::optional<Win32Platform> platform;
    if (byQuitMessage) {
      platform.emplace();
      PostQuitMessage(0);
    } else {
      platform.emplace([&] { ++dispatches; }, [&] { return dispatches >= 3; });
    }
    const ULONGLONG before = GetTickCount64();
    EXPECT_FALSE(platform->RunCommandAndWait("php\\php.exe -n etc\\restore_vh.php", kBoundMs));
    EXPECT_GE(GetTickCount64() - before, kBoundMs);
    EXPECT_TRUE(platform->Terminated());
    if (!byQuitMessage) {
      EXPECT_GE(dispatches, 3);
    }
    // Ended: no php.exe of the bundle is left.
    const ProcessTable processes;
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const TLpModuleInfo& p : processes.Whole(ProcessNames::FullPath))
            if (SamePath(p.FileName, bundle_.Path("php\\php.exe"))) return false;
          return true;
        },
        10000));
    DrainQueue();
  }
}

struct CommandCase {
  const char* name;
  const char* commandLine;
  bool result;
  int dispatched;  // messages seen by a window posted to before the call; -1: any number
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

class HookCommand : public InBundle, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(HookCommand, GivesItsResultAndDispatchesWhileItWaits) {
  const CommandCase& c = GetParam();
  bundle_.PlaceStandin("php\\php.exe");
  PostBox box;
  ASSERT_TRUE(box.Post());
  Win32Platform platform;

  EXPECT_EQ(c.result, platform.RunCommandAndWait(c.commandLine, kNoExit));
  if (c.dispatched >= 0) {
    EXPECT_EQ(c.dispatched, box.Received());
  }
  EXPECT_FALSE(platform.Terminated());
  DrainQueue();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HookCommand,
    ::testing::Values(
        CommandCase{"ExitCodeZero", "php\\php.exe -n etc\\init_vh.php --standin-exit=0", true, -1},
        CommandCase{"ExitCodeOne", "php\\php.exe -n etc\\init_vh.php --standin-exit=1", false, -1},
        CommandCase{"RunningHalfASecond", "php\\php.exe --standin-wait=500", true, 1},
        CommandCase{"MissingProgram", "nothere\\php.exe -n etc\\init_vh.php", false, 0},
        CommandCase{"EmptyCommandLine", "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct LaunchCase {
  const char* name;
  const char* exe;
  std::optional<std::string> workFolder;
  const char* startedIn;  // relative to the bundle; nullptr: the launch fails
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class ServerLaunch : public InBundle, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(ServerLaunch, StartsExactlyTheGivenFileInTheGivenFolder) {
  const LaunchCase& c = GetParam();
  bundle_.PlaceStandin("ftpserv\\SlimFTPd.exe");
  bundle_.WriteFile("other\\readme.txt", "a folder to start in");
  Win32Platform platform;

  const int32_t pid = platform.RunProcess(c.exe, c.workFolder, "", "");
  if (!c.startedIn) {
    EXPECT_EQ(-1, pid);
    return;
  }
  ASSERT_NE(-1, pid);
  ASSERT_TRUE(WaitUntil([&] { return StartOf("ftpserv\\SlimFTPd.exe").has_value(); }, 20000));
  const auto start = StartOf("ftpserv\\SlimFTPd.exe");
  EXPECT_EQ(static_cast<uint32_t>(pid), start->pid);
  EXPECT_PRED2(SamePath, bundle_.Dir() + c.startedIn, start->workDir);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerLaunch,
    ::testing::Values(
        LaunchCase{"RelativePathNoFolder", "ftpserv\\SlimFTPd.exe", std::nullopt, ""},
        LaunchCase{"GivenFolder", "ftpserv\\SlimFTPd.exe", std::string("other\\"), "other\\"},
        LaunchCase{"EmptyFolderCountsAsNone", "ftpserv\\SlimFTPd.exe", std::string(), ""},
        LaunchCase{"MissingFolder", "ftpserv\\SlimFTPd.exe", std::string("nothere\\"), nullptr},
        LaunchCase{"NoExtensionAdded", "ftpserv\\SlimFTPd", std::nullopt, nullptr},
        LaunchCase{"MissingFile", "ftpserv\\missing.exe", std::nullopt, nullptr},
        LaunchCase{"FileThatIsNoProgram", "other\\readme.txt", std::nullopt, nullptr},
        LaunchCase{"EmptyPath", "", std::nullopt, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A hook cut at the bound takes what it started with it: a PHP script's child left running
// would hold the hosts file or a port after the panel has gone. The application ends once the
// child has started, so that there is a child to end.
TEST_F(InBundle, HookCutAtTheBoundEndsWithItsChild) {
  bundle_.PlaceStandin("php\\php.exe");
  const auto childStarted = [&] { return RecordsOf(bundle_.ReadLog(), "start").size() == 2; };
  Win32Platform platform([] {}, childStarted);
  EXPECT_FALSE(platform.RunCommandAndWait("php\\php.exe --standin-child=1", kNoExit));
  ASSERT_TRUE(childStarted());

  const std::string php = bundle_.Path("php\\php.exe");
  const ProcessTable processes;
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (const TLpModuleInfo& p : processes.Whole(ProcessNames::FullPath))
          if (SamePath(p.FileName, php)) return false;
        return true;
      },
      10000))
      << "a php.exe outlived the cut";
  EXPECT_TRUE(RecordsOf(bundle_.ReadLog(), "clean-exit").empty()) << "the child ended by itself";
}

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  const std::string commandLine = tarn::Utf8(GetCommandLineW());
  const auto at = commandLine.find(tarn::kReportOption);
  if (at != std::string::npos)
    return tarn::ReportStartup(commandLine.substr(at + sizeof tarn::kReportOption - 1));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
