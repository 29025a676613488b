// Why a server did not start, as the user of the running panel sees it: a launch refused
// because another program holds the port, the balloon of a server that died at once with the
// last line of its log, the error log one click away, and the status words while a start or
// stop runs.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/control.h"
#include "core/tcp_table_win32.h"
#include "panel/commands.h"
#include "core/wide_win32.h"
#include "core/win32_handle.h"
#include "support/driver.h"
#include "support/panel_run.h"
#include "support/test_env.h"

namespace tarn::test {
namespace {

const char* const kQuiet = "[Misc]\r\nShowBalloon=0\r\nCloseQuery=0\r\n";
const char* const kViewerExe = "viewer\\viewer.exe";

struct Row {
  int panelTop;   // pnl* at (8, panelTop)
  POINT button;   // bb* at
};
const Row kApacheRow{8, {143, 8}};
const Row kMySqlRow{51, {143, 51}};

bool Listed(uint16_t port) {
  for (const PortListener& l : TcpTable().Listeners())
    if (l.port == port) return true;
  return false;
}

// A port nothing on this machine listens on now, in the dynamic range.
uint16_t FreePort(uint16_t from) {
  for (uint16_t port = from; port < from + 500; ++port)
    if (!Listed(port)) return port;
  return 0;
}

// The shell's "open" of .log and .err files runs a stand-in of the bundle for as long as the
// object lives, so that what the panel opens shows in the stand-ins' log.
class LogViewerAssociation {
 public:
  explicit LogViewerAssociation(const std::string& viewer) {
    const std::string command = "\"" + viewer + "\" \"%1\"";
    ok_ = Set(kProgId + std::string("\\shell\\open\\command"), command);
    for (const char* extension : {".log", ".err"}) {
      HKEY existing = nullptr;
      if (RegOpenKeyExW(HKEY_CLASSES_ROOT, Wide(extension).c_str(), 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        ok_ = false;  // someone else's association is left alone
        continue;
      }
      ok_ = Set(extension, kProgId) && ok_;
      created_.push_back(extension);
    }
  }
  ~LogViewerAssociation() {
    for (const std::string& key : created_) RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(key).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, Wide(kProgId).c_str());
  }
  bool Ok() const { return ok_; }

 private:
  static constexpr const char* kProgId = "TarnTestLogFile";
  static bool Set(const std::string& key, const std::string& value) {
    HKEY k = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                        &k, nullptr) != ERROR_SUCCESS)
      return false;
    const std::wstring text = Wide(value);
    const bool ok = RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
                    ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
  }
  bool ok_ = false;
  std::vector<std::string> created_;
};

// The question that closes the box when the server can move, and the port it names; 0 when the
// box asks nothing.
uint16_t OfferedPort(const std::string& text, const char* server) {
  const std::string question = std::string("\n\nПеренести ") + server + " на свободный порт ";
  const size_t at = text.find(question);
  if (at == std::string::npos) return 0;
  const std::string rest = text.substr(at + question.size());
  const std::string tail = " и запустить?";
  if (rest.size() <= tail.size() || rest.compare(rest.size() - tail.size(), tail.size(), tail) != 0)
    return 0;
  return static_cast<uint16_t>(std::stoi(rest.substr(0, rest.size() - tail.size())));
}

// The shell's "open" of http addresses runs the viewer stand-in while the object lives; the
// command it replaced comes back after.
class UrlViewerAssociation {
 public:
  explicit UrlViewerAssociation(const std::string& viewer) {
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kKey, 0, KEY_READ | KEY_WRITE, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    wchar_t before[1024] = {};
    DWORD size = sizeof before - sizeof(wchar_t);
    if (RegQueryValueExW(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(before),
                         &size) == ERROR_SUCCESS)
      before_ = before;
    ok_ = Set(Wide("\"" + viewer + "\" \"%1\""));
  }
  ~UrlViewerAssociation() {
    if (!key_) return;
    if (before_) Set(*before_);
    RegCloseKey(key_);
  }
  UrlViewerAssociation(const UrlViewerAssociation&) = delete;
  UrlViewerAssociation& operator=(const UrlViewerAssociation&) = delete;
  bool Ok() const { return ok_; }

 private:
  static constexpr const wchar_t* kKey = L"http\\shell\\open\\command";
  bool Set(const std::wstring& text) {
    return RegSetValueExW(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) ==
           ERROR_SUCCESS;
  }
  HKEY key_ = nullptr;
  std::optional<std::wstring> before_;
  bool ok_ = false;
};

class DiagnosisTest : public testing::Test {
 protected:
  void StartShown(const std::string& config = kQuiet, HANDLE inheritable = nullptr) {
    run.WriteConfig(config);
    run.Start("", inheritable);
    ASSERT_NE(run.Main(), nullptr) << "the main window never appeared";
    ASSERT_TRUE(run.WaitShown()) << "the main window never showed";
  }
  HWND Button(const Row& row) const { return run.ControlAt(row.button.x, row.button.y, "Button"); }
  // The status word: the label at (44, 24) of the server's panel.
  std::string Status(const Row& row) const {
    HWND panel = run.ControlAt(8, row.panelTop, nullptr);
    if (!panel) return "(no panel)";
    for (HWND child : ChildrenOf(panel)) {
      RECT r = {};
      GetWindowRect(child, &r);
      POINT at = {r.left, r.top};
      ScreenToClient(panel, &at);
      if (ClassOf(child) == "Static" && at.x == 44 && at.y == 24) return GetText(child);
    }
    return "(no status label)";
  }
  std::vector<StandinRecord> Starts(const char* relative) const {
    return run.Bundle().Records("start", relative);
  }
  // Whether the viewer was started on that file.
  bool ViewerOpened(const std::string& file) const {
    for (const StandinRecord& r : Starts(kViewerExe))
      if (r.commandLine.find(file) != std::string::npos) return true;
    return false;
  }
  void PlaceViewer() {
    run.Bundle().PlaceStandin(kViewerExe);
    run.Bundle().SetStandinOptions(kViewerExe, {"exit=0"});
    viewer_.emplace(run.Bundle().Path(kViewerExe));
    ASSERT_TRUE(viewer_->Ok());
  }
  // The panel with the viewer as the logs' program, once its start-up is over (it ignores
  // commands before that).
  void StartWithViewer() {
    ASSERT_NO_FATAL_FAILURE(PlaceViewer());
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ASSERT_TRUE(run.WaitAnswering());
  }
  // The viewer was started once, on that log: a start before it, for a greyed item or a log
  // that did not exist, shows as a second one.
  void ExpectOpenedOnlyOnce(const std::string& log) {
    ASSERT_TRUE(WaitUntil([&] { return ViewerOpened(log); }, 10000)) << "the log did not open";
    EXPECT_EQ(Starts(kViewerExe).size(), 1u) << "something opened without a log";
  }

  // Another program of the bundle listening on port, at address or on every one.
  void HoldPort(uint16_t port, const std::string& address = {}) {
    const std::string path = run.Bundle().PlaceStandin("other\\server.exe");
    std::vector<std::string> options{"listen=" + std::to_string(port)};
    if (!address.empty()) options.push_back("listen-address=" + address);
    run.Bundle().SetStandinOptions("other\\server.exe", options);
    holder.emplace(path);
    ASSERT_TRUE(holder->Started());
    ASSERT_TRUE(WaitUntil([&] { return Listed(port); }, 10000)) << "the holder never listened";
  }

  // Starts the panel, clicks the server's start and gives the answer to the box that offers
  // a free port; offered: the port it names.
  void AnswerOffer(const Row& row, const char* server, int answer, uint16_t& offered) {
    ASSERT_NO_FATAL_FAILURE(StartShown());
    ClickAsync(Button(row));
    const MessageBoxInfo box = WaitForMessageBox(run.Pid(), 15000);
    ASSERT_NE(box.hwnd, nullptr) << "no box";
    offered = OfferedPort(box.text, server);
    ASSERT_NE(offered, 0) << box.text;
    EXPECT_FALSE(Listed(offered)) << "the port offered is taken";
    ASSERT_TRUE(Answer(box, answer));
  }

  PanelRun run{"diagnosis"};
  std::optional<TestProcess> holder;

 private:
  std::optional<LogViewerAssociation> viewer_;
};

// The box of a refused start names the holder and offers a free port; Нет changes nothing and
// starts nothing.
TEST_F(DiagnosisTest, PortHeldByAnotherProgramRefusesTheLaunchWithTheReason) {
  const uint16_t port = FreePort(18080);
  ASSERT_NE(port, 0);
  const std::string portText = std::to_string(port);
  const std::string httpd = "ServerRoot \"apache\"\r\nListen 127.0.0.1:" + portText + "\r\n";
  run.Bundle().WriteFile("apache\\conf\\httpd.conf", httpd);
  ASSERT_NO_FATAL_FAILURE(HoldPort(port));
  const std::string holderPath = run.Bundle().Path("other\\server.exe");

  StartShown();
  ClickAsync(Button(kApacheRow));
  MessageBoxInfo box = WaitForMessageBox(run.Pid(), 15000);
  ASSERT_NE(box.hwnd, nullptr) << "no error box";
  EXPECT_EQ(box.title, "Ошибка");
  // Windows names the holder by its path; Wine gives every owner id as 0.
  const std::string head = "Не удалось запустить Apache Server\nПорт " + portText + " занят: ";
  const std::string byPath = holderPath + " (PID " + std::to_string(holder->Pid()) + ")";
  const uint16_t offered = OfferedPort(box.text, "Apache");
  ASSERT_NE(offered, 0) << box.text;
  EXPECT_NE(offered, port);
  const std::string question =
      "\n\nПеренести Apache на свободный порт " + std::to_string(offered) + " и запустить?";
  EXPECT_TRUE(box.text == head + byPath + question ||
              box.text == head + "неизвестный процесс" + question)
      << box.text;
  ASSERT_TRUE(Answer(box, IDNO));
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "отключен"; }, 5000));
  EXPECT_TRUE(NoMessageBox(run.Pid(), 500)) << "Нет was followed by another box";
  EXPECT_TRUE(Starts(kApacheExe).empty()) << "Apache was launched all the same";
  EXPECT_EQ(run.Bundle().ReadFile("apache\\conf\\httpd.conf"), httpd);
  EXPECT_FALSE(run.Bundle().Exists("apache\\conf\\httpd.conf.bak"));
  EXPECT_FALSE(run.Bundle().Exists("ravelto.log"));
  EXPECT_TRUE(ProcessAlive(holder->Pid())) << "the holder was touched";
}

// Да moves Apache in every line that names the held port, the included ones too, and starts it.
TEST_F(DiagnosisTest, YesMovesApacheToTheFreePortAndStartsIt) {
  const uint16_t port = FreePort(18080);
  ASSERT_NE(port, 0);
  const std::string held = std::to_string(port);
  const std::string httpd = "ServerRoot \"apache\"\r\nListen 127.0.0.1:" + held +
                            "\r\nServerName localhost:" + held +
                            "\r\nInclude conf/extra/vhosts.conf\r\n";
  run.Bundle().WriteFile("apache\\conf\\httpd.conf", httpd);
  run.Bundle().WriteFile("conf\\extra\\vhosts.conf",
                         "<VirtualHost *:" + held + ">\r\n</VirtualHost>\r\n");
  ASSERT_NO_FATAL_FAILURE(HoldPort(port, "127.0.0.1"));

  uint16_t offered = 0;
  ASSERT_NO_FATAL_FAILURE(AnswerOffer(kApacheRow, "Apache", IDYES, offered));
  const std::string moved = std::to_string(offered);
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "работает"; }, 20000))
      << Status(kApacheRow);
  EXPECT_EQ(Starts(kApacheExe).size(), 1u) << "Apache was not launched";
  EXPECT_EQ(run.Bundle().ReadFile("apache\\conf\\httpd.conf"),
            "ServerRoot \"apache\"\r\nListen 127.0.0.1:" + moved + "\r\nServerName localhost:" +
                moved + "\r\nInclude conf/extra/vhosts.conf\r\n");
  EXPECT_EQ(run.Bundle().ReadFile("conf\\extra\\vhosts.conf"),
            "<VirtualHost *:" + moved + ">\r\n</VirtualHost>\r\n");
  ASSERT_TRUE(run.Bundle().Exists("apache\\conf\\httpd.conf.bak"));
  EXPECT_EQ(run.Bundle().ReadFile("apache\\conf\\httpd.conf.bak"), httpd);
  ASSERT_TRUE(run.Bundle().Exists("ravelto.log"));
  EXPECT_NE(run.Bundle().ReadFile("ravelto.log").find("Apache: порт " + held + " → " + moved),
            std::string::npos);
  EXPECT_TRUE(ProcessAlive(holder->Pid())) << "the holder was touched";

  // The links follow Apache to its new port.
  run.Bundle().PlaceStandin(kViewerExe);
  run.Bundle().SetStandinOptions(kViewerExe, {"exit=0"});
  UrlViewerAssociation urls(run.Bundle().Path(kViewerExe));
  ASSERT_TRUE(urls.Ok());
  run.Command(panel::kCmdLocalhost);
  EXPECT_TRUE(WaitUntil([&] { return ViewerOpened("http://localhost:" + moved + "/"); }, 10000))
      << "the localhost address did not open on port " << moved;
}

// MySQL's port is moved in every group that names it, its clients' too.
TEST_F(DiagnosisTest, YesMovesMySqlInEveryGroupAndStartsIt) {
  const uint16_t port = FreePort(13306);
  ASSERT_NE(port, 0);
  const std::string held = std::to_string(port);
  const auto myIni = [](const std::string& p) {
    return "[client]\r\nport=" + p + "\r\n[mysqld]\r\nport=" + p + "\r\n[mariadb]\r\nport=" + p +
           "\r\n";
  };
  run.Bundle().WriteFile("mysql\\my.ini", myIni(held));
  ASSERT_NO_FATAL_FAILURE(HoldPort(port));

  uint16_t offered = 0;
  ASSERT_NO_FATAL_FAILURE(AnswerOffer(kMySqlRow, "MySQL", IDYES, offered));
  EXPECT_GE(offered, 3307);
  EXPECT_LE(offered, 3399);
  EXPECT_TRUE(WaitUntil([&] { return !Starts(kMySqlExe).empty(); }, 20000))
      << "MySQL was not launched";
  EXPECT_EQ(run.Bundle().ReadFile("mysql\\my.ini"), myIni(std::to_string(offered)));
  EXPECT_EQ(run.Bundle().ReadFile("mysql\\my.ini.bak"), myIni(held));
  EXPECT_TRUE(ProcessAlive(holder->Pid())) << "the holder was touched";
}

// Apache's configuration against a holder of a port: {HELD} in the texts is the held port,
// {FREE} one that nothing holds. Ports below 1024 cannot be had without privileges under Wine,
// so {HELD} stands for the SSL configuration's 443.
struct BusyCase {
  const char* name;
  const char* holderAddress;
  const char* httpdConf;
  const char* sslConf;  // the bundle's conf\extra\httpd-ssl.conf (from ServerRoot); nullptr: none
  bool refused;
};

const BusyCase kBusyCases[] = {
    {"HolderOnAnotherAddressLetsTheStartGo", "127.0.0.2", "Listen 127.0.0.1:{HELD}\r\n", nullptr,
     false},
    {"IncludedSslConfigurationRefusesTheStart", "127.0.0.1",
     "Listen 127.0.0.1:{FREE}\r\nInclude conf/extra/httpd-ssl.conf\r\n", "Listen {HELD} https\r\n",
     true},
    {"SslOfAModuleNotLoadedRefusesNothing", "127.0.0.1",
     "Listen 127.0.0.1:{FREE}\r\n<IfModule ssl_module>\r\nListen {HELD}\r\n</IfModule>\r\n",
     nullptr, false},
    // Apache finds a Define by its name in any case, and a continued line keeps the blanks
    // that begin the next one.
    {"VariableOfADefineInAnyCaseRefusesTheStart", "127.0.0.1",
     "Define PORT {HELD}\r\nListen 127.0.0.1:${port}\r\n", nullptr, true},
    {"ContinuedListenRefusesTheStart", "127.0.0.1", "Listen\\\r\n    127.0.0.1:{HELD}\r\n",
     nullptr, true},
};

std::string WithPorts(std::string text, uint16_t held, uint16_t free) {
  const std::pair<std::string, uint16_t> marks[] = {{"{HELD}", held}, {"{FREE}", free}};
  for (const auto& [mark, port] : marks)
    for (size_t at; (at = text.find(mark)) != std::string::npos;)
      text.replace(at, mark.size(), std::to_string(port));
  return text;
}

class BusyPortTest : public DiagnosisTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(BusyPortTest, RefusesOnlyWhatWouldFail) {
  const BusyCase& c = GetParam();
  const uint16_t held = FreePort(18180);
  const uint16_t free = FreePort(held + 1);
  ASSERT_NE(held, 0);
  ASSERT_NE(free, 0);
  run.Bundle().WriteFile("apache\\conf\\httpd.conf", WithPorts(c.httpdConf, held, free));
  if (c.sslConf)
    run.Bundle().WriteFile("conf\\extra\\httpd-ssl.conf", WithPorts(c.sslConf, held, free));
  ASSERT_NO_FATAL_FAILURE(HoldPort(held, c.holderAddress));

  StartShown();
  ClickAsync(Button(kApacheRow));
  if (c.refused) {
    MessageBoxInfo box = WaitForMessageBox(run.Pid(), 15000);
    ASSERT_NE(box.hwnd, nullptr) << "no error box";
    const std::string head =
        "Не удалось запустить Apache Server\nПорт " + std::to_string(held) + " занят: ";
    EXPECT_EQ(box.text.compare(0, head.size(), head), 0) << box.text;
    // A port the configuration names in a line of its own is offered to be moved: Нет.
    ASSERT_TRUE(Answer(box, OfferedPort(box.text, "Apache") != 0 ? IDNO : IDOK));
    EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "отключен"; }, 5000));
    EXPECT_TRUE(Starts(kApacheExe).empty()) << "Apache was launched all the same";
  } else {
    EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "работает"; }, 20000))
        << Status(kApacheRow);
    EXPECT_EQ(Starts(kApacheExe).size(), 1u) << "Apache was not launched";
  }
  EXPECT_TRUE(ProcessAlive(holder->Pid())) << "the holder was touched";
}

INSTANTIATE_TEST_SUITE_P(
    ApacheConfigurations, BusyPortTest, testing::ValuesIn(kBusyCases),
    [](const testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// Nine files that each include all of them: read down every chain of includes, the check
// before the start took minutes. Now Apache is started and left to judge the configuration.
TEST_F(DiagnosisTest, FilesIncludingEachOtherHoldNoStartBack) {
  const uint16_t free = FreePort(18280);
  ASSERT_NE(free, 0);
  run.Bundle().WriteFile("apache\\conf\\httpd.conf", "Listen 127.0.0.1:" + std::to_string(free) +
                                                      "\r\nInclude conf/vhosts/*.conf\r\n");
  for (char n = '1'; n <= '9'; ++n)
    run.Bundle().WriteFile(std::string("conf\\vhosts\\") + n + ".conf",
                           "IncludeOptional conf/vhosts/*.conf\r\n");
  StartShown();
  ClickAsync(Button(kApacheRow));
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "работает"; }, 20000))
      << Status(kApacheRow);
  EXPECT_EQ(Starts(kApacheExe).size(), 1u) << "Apache was not launched";
}

// A log the server wrote after its launch, and the line the balloon gives of it.
struct LogCase {
  const char* name;
  std::string log;
  const char* line;
};

const LogCase kLogCases[] = {
    {"LineBreaks",
     "2026-12-14 11:00:00 0 [Note] Starting\r\n"
     "2026-12-14 11:00:01 0 [ERROR] unknown variable 'bad-option=1'\r\n",
     "2026-12-14 11:00:01 0 [ERROR] unknown variable 'bad-option=1'"},
    // Padding left by a power loss or a hard reset.
    {"NulPadding", "[ERROR] Can't open the mysql.plugin table\r\n" + std::string(4096, '\0'),
     "[ERROR] Can't open the mysql.plugin table"},
};

class LogCauseTest : public DiagnosisTest, public testing::WithParamInterface<LogCase> {};

TEST_P(LogCauseTest, ServerThatDiesAtOnceIsReportedWithTheLastLineOfItsLog) {
  ASSERT_NO_FATAL_FAILURE(PlaceViewer());
  run.Bundle().SetStandinOptions(kMySqlExe, {"wait=1000"});
  StartShown();
  ASSERT_TRUE(Click(Button(kMySqlRow), 20000));
  // The server writes its log while it runs, after its launch.
  ASSERT_TRUE(WaitUntil([&] { return !Starts(kMySqlExe).empty(); }, 10000));
  run.Bundle().WriteFile("mysql\\data\\host.err", GetParam().log);

  const std::string needle = "MySQL не запустился";
  const std::string balloon = WaitForBalloonText(needle, 10000);
  ASSERT_FALSE(balloon.empty()) << "no balloon";
  EXPECT_EQ(balloon.substr(balloon.find('\n') + 1), GetParam().line) << balloon;
  EXPECT_EQ(Status(kMySqlRow), "отключен");

  // A click on the balloon opens that log.
  run.TrayMouse(NIN_BALLOONUSERCLICK);
  EXPECT_TRUE(WaitUntil([&] { return ViewerOpened(run.Bundle().Path("mysql\\data\\host.err")); },
                        10000));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogCauseTest, testing::ValuesIn(kLogCases),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

// The user's temp folder, ending in a backslash.
std::string UserTempFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return Utf8(std::wstring_view(folder, length));
}

// The console files of Apache that panels have left in the user's temp folder; deletes them
// when it goes.
class TempConsoleFiles {
 public:
  TempConsoleFiles() { Delete(); }
  ~TempConsoleFiles() { Delete(); }
  TempConsoleFiles(const TempConsoleFiles&) = delete;
  TempConsoleFiles& operator=(const TempConsoleFiles&) = delete;
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    WIN32_FIND_DATAW found{};
    const std::string folder = UserTempFolder();
    HANDLE search = FindFirstFileW(Wide(folder + kPattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return paths;
    do paths.push_back(folder + Utf8(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    return paths;
  }

 private:
  static constexpr const char* kPattern = "Tarnwick.Panel.*.httpd.exe.console.log";
  void Delete() const {
    for (const std::string& path : Paths()) DeleteFileW(Wide(path).c_str());
  }
};

std::string ReadAll(const std::string& path) {
  UniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (file && ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  return text;
}

// What Apache prints before it opens its log (a configuration error, on its standard error)
// goes to a file of its own, in the bundle's temp folder or, without one, the user's; its last
// line is the balloon's second. The server gets no handle of the panel's but that file's (and
// its input's): a handle the panel holds for inheritance is not the server's.
class ConsoleTest : public DiagnosisTest, public testing::WithParamInterface<bool> {};

TEST_P(ConsoleTest, ServerThatPrintsAnErrorAndEndsIsReportedWithItsWords) {
  const bool tempFolder = GetParam();
  const std::string words =
      "httpd.exe: Syntax error on line 39 of C:/x/apache/conf/httpd.conf: ServerRoot must be a "
      "valid directory";
  TempConsoleFiles userTemp;
  if (tempFolder) run.Bundle().WriteFile("temp\\readme.txt", "");
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  UniqueHandle held(CreateFileW(Wide(run.Bundle().Path("held.txt")).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(held);
  run.Bundle().SetStandinOptions(
      kApacheExe, {"stdout=Starting", "stderr=" + words,
                   "write-handle=" + std::to_string(reinterpret_cast<uintptr_t>(held.Get())),
                   "exit=1"});
  ASSERT_NO_FATAL_FAILURE(StartShown(kQuiet, held.Get()));
  ASSERT_TRUE(Click(Button(kApacheRow), 20000));

  const std::string needle = "Apache не запустился";
  const std::string balloon = WaitForBalloonText(needle, 10000);
  ASSERT_FALSE(balloon.empty()) << "no balloon";
  EXPECT_EQ(balloon.substr(balloon.find('\n') + 1), words) << balloon;

  const std::string console = "Starting\r\n" + words + "\r\n";
  if (tempFolder) {
    EXPECT_EQ(run.Bundle().ReadFile("temp\\httpd.exe.console.log"), console);
    EXPECT_TRUE(userTemp.Paths().empty());
  } else {
    const std::vector<std::string> paths = userTemp.Paths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(ReadAll(paths[0]), console);
  }
  EXPECT_EQ(run.Bundle().Records("handle-refused", kApacheExe).size(), 1u);
  EXPECT_TRUE(run.Bundle().Records("handle-written", kApacheExe).empty());
  EXPECT_EQ(run.Bundle().ReadFile("held.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(Folders, ConsoleTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "BundleTemp" : "UserTemp");
                         });

// A log whose last line predates the launch names an earlier run's failure: the balloon gives
// no line of it.
TEST_F(DiagnosisTest, ServerThatDiesAtOnceWithAnOldLogGivesNoStaleCause) {
  run.Bundle().WriteFile("mysql\\data\\host.err",
                         "2026-12-13 11:00:01 0 [ERROR] unknown variable 'old-option=1'\r\n");
  run.Bundle().SetStandinOptions(kMySqlExe, {"exit=1"});
  StartShown();
  ASSERT_TRUE(Click(Button(kMySqlRow), 20000));

  const std::string needle = "MySQL не запустился";
  const std::string balloon = WaitForBalloonText(needle, 10000);
  ASSERT_FALSE(balloon.empty()) << "no balloon";
  EXPECT_EQ(balloon.find("old-option"), std::string::npos) << balloon;
  EXPECT_EQ(Status(kMySqlRow), "отключен");
  // Launched by the panel, a window program: in a console without a window.
  ASSERT_EQ(Starts(kMySqlExe).size(), 1u);
  EXPECT_TRUE(run.Bundle().Records("console-window", kMySqlExe).empty());
}

TEST_F(DiagnosisTest, ErrorLogItemIsGreyedWithoutALogAndOpensIt) {
  ASSERT_NO_FATAL_FAILURE(StartWithViewer());
  // Handled before the log is written: a posted command could still wait behind the test's
  // next message and then find the log.
  ASSERT_TRUE(run.CommandHandled(panel::kCmdApacheErrorLog));

  const std::string log = run.Bundle().Path("apache\\logs\\error.log");
  run.Bundle().WriteFile("apache\\logs\\error.log", "[notice] started\r\n");
  run.Command(panel::kCmdApacheErrorLog);
  ExpectOpenedOnlyOnce(log);
}

void PacedKey(WORD key) {
  PressKey(key);
  Sleep(100);  // paces the keys for the menu's loop; nothing is asserted on time
}

// The real tray menu, by the keyboard: Apache (the ninth item) > "Журнал ошибок" (its
// fourth). A greyed item is reached like any other, but Return does nothing on it.
void ChooseApacheErrorLog(const PanelRun& run) {
  run.TrayMouse(WM_RBUTTONUP);
  HWND menu = OpenMenuOf(run.Pid(), 5000);
  ASSERT_NE(menu, nullptr) << "the tray menu did not open";
  for (int i = 0; i < 9; ++i) PacedKey(VK_DOWN);
  PacedKey(VK_RIGHT);
  for (int i = 0; i < 3; ++i) PacedKey(VK_DOWN);
  PacedKey(VK_RETURN);
  // A greyed item leaves the menu open.
  if (!WaitForWindowGone(menu, 1000)) {
    PacedKey(VK_ESCAPE);
    PacedKey(VK_ESCAPE);
    ASSERT_TRUE(WaitForWindowGone(menu, 5000)) << "the menu did not close";
  }
}

TEST_F(DiagnosisTest, TrayMenusErrorLogItemIsGreyedWithoutALog) {
  ASSERT_NO_FATAL_FAILURE(StartWithViewer());
  ChooseApacheErrorLog(run);
  ASSERT_TRUE(run.WaitAnswering());

  const std::string log = run.Bundle().Path("apache\\logs\\error.log");
  run.Bundle().WriteFile("apache\\logs\\error.log", "[notice] started\r\n");
  ChooseApacheErrorLog(run);
  ExpectOpenedOnlyOnce(log);
}

// A slow init hook, then a stop that waits the whole clean-stop time for an Apache that
// ignores its shutdown event.
TEST_F(DiagnosisTest, StatusWordsTellWhatRunsWhileTheButtonWaits) {
  run.Bundle().SetStandinOptions(kPhpExe, {"wait=3000"});
  run.Bundle().SetStandinOptions(kApacheExe, {"ignore-event=1"});
  StartShown();
  HWND button = Button(kApacheRow);
  ASSERT_NE(button, nullptr);

  ClickAsync(button);
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "запуск..."; }, 5000))
      << Status(kApacheRow);
  EXPECT_FALSE(IsEnabled(button));
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "работает"; }, 20000))
      << Status(kApacheRow);
  EXPECT_TRUE(WaitUntil([&] { return IsEnabled(button); }, 5000));

  ClickAsync(button);
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "остановка..."; }, 5000))
      << Status(kApacheRow);
  EXPECT_FALSE(IsEnabled(button));
  // Still so after the restore hook, while the stop waits for Apache to end.
  ASSERT_TRUE(WaitUntil([&] { return run.Bundle().Records("timed-exit", kPhpExe).size() == 2; },
                        10000))
      << "the restore hook did not end";
  EXPECT_EQ(Status(kApacheRow), "остановка...");
  EXPECT_FALSE(IsEnabled(button));
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "отключен"; }, 20000))
      << Status(kApacheRow);
  EXPECT_TRUE(IsEnabled(button));
}

// A server that prints more than the console file's cap before its error: the balloon gives
// that error, and the file keeps the newest lines, from a line's start, up to the cap.
TEST_F(DiagnosisTest, ChattyServersErrorAfterThreeMegabytesIsTheBalloonsLine) {
  const std::string words = "httpd.exe: Syntax error on line 7 of httpd.conf: Invalid command";
  run.Bundle().WriteFile("temp\\readme.txt", "");
  run.Bundle().SetStandinOptions(
      kApacheExe, {"stderr-bytes=" + std::to_string(3 * 1024 * 1024), "stderr=" + words, "exit=1"});
  ASSERT_NO_FATAL_FAILURE(StartShown());
  ASSERT_TRUE(Click(Button(kApacheRow), 20000));

  const std::string needle = "Apache не запустился";
  const std::string balloon = WaitForBalloonText(needle, 10000);
  ASSERT_FALSE(balloon.empty()) << "no balloon";
  EXPECT_EQ(balloon.substr(balloon.find('\n') + 1), words) << balloon;

  // The poll after the report cuts the file.
  const std::string file = "temp\\httpd.exe.console.log";
  std::string console;
  EXPECT_TRUE(WaitUntil(
      [&] { return (console = run.Bundle().ReadFile(file)).size() <= ServerControl::kConsoleCapBytes; },
      10000))
      << console.size();
  EXPECT_EQ(console.rfind("[notice] ", 0), 0u) << console.substr(0, 80);
  const std::string ending = words + "\r\n";
  ASSERT_GE(console.size(), ending.size());
  EXPECT_EQ(console.substr(console.size() - ending.size()), ending);
}

// A server that writes on while it runs: its file is cut back below the cap, its last line is
// the server's last line.
TEST_F(DiagnosisTest, ChattyRunningServersFileStaysNearTheCapWithItsLastLine) {
  run.Bundle().WriteFile("temp\\readme.txt", "");
  run.Bundle().SetStandinOptions(kApacheExe, {"chatter=" + std::to_string(3 * 1024 * 1024)});
  ASSERT_NO_FATAL_FAILURE(StartShown());
  HWND button = Button(kApacheRow);
  ASSERT_TRUE(Click(button, 20000));
  ASSERT_TRUE(WaitUntil([&] { return run.Bundle().Records("chatter-done", kApacheExe).size() == 1; },
                        60000))
      << "the server did not finish writing";

  const std::string file = "temp\\httpd.exe.console.log";
  std::string console;
  EXPECT_TRUE(WaitUntil(
      [&] { return (console = run.Bundle().ReadFile(file)).size() <= ServerControl::kConsoleCapBytes; },
      10000))
      << console.size();
  EXPECT_GE(console.size(), ServerControl::kConsoleCapBytes / 2);
  EXPECT_EQ(console.rfind("[notice] ", 0), 0u) << console.substr(0, 80);
  EXPECT_EQ(console.find('\0'), std::string::npos) << "no hole left by a cut";
  const std::string ending = "\r\nchatter ends\r\n";
  ASSERT_GE(console.size(), ending.size());
  EXPECT_EQ(console.substr(console.size() - ending.size()), ending);

  ASSERT_TRUE(Click(button, 20000));
  EXPECT_TRUE(WaitUntil([&] { return Status(kApacheRow) == "отключен"; }, 20000))
      << Status(kApacheRow);
}

}  // namespace
}  // namespace tarn::test
