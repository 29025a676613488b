// What the status display shows: each server's look, the combined commands and the tray
// tooltip, for every mix of running servers.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/control.h"
#include "core/unicode.h"
#include "support/fake_platform.h"

namespace tarn {
namespace {

// One combination of running servers with the results expected for it, so that a single row drives
// the checks of the commands, the tooltip and the start-up state.
struct Mix {
  bool apache, mySql, ftpServ;
  CombinedState combined;
  const char* tooltip;
};

// The three flags give eight combinations, each listed once. With nothing running only start is
// on, with one or two servers running all three commands are on, and with all three running start
// goes off.
const Mix kMixes[] = {
    {false, false, false, {true, false, false},
     "Apache: отключен\nMySQL: отключен\nSlimFTP: отключен"},
    {true, false, false, {true, true, true}, "Apache: работает\nMySQL: отключен\nSlimFTP: отключен"},
    {false, true, false, {true, true, true}, "Apache: отключен\nMySQL: работает\nSlimFTP: отключен"},
    {false, false, true, {true, true, true}, "Apache: отключен\nMySQL: отключен\nSlimFTP: работает"},
    {true, true, false, {true, true, true}, "Apache: работает\nMySQL: работает\nSlimFTP: отключен"},
    {true, false, true, {true, true, true}, "Apache: работает\nMySQL: отключен\nSlimFTP: работает"},
    {false, true, true, {true, true, true}, "Apache: отключен\nMySQL: работает\nSlimFTP: работает"},
    {true, true, true, {false, true, true}, "Apache: работает\nMySQL: работает\nSlimFTP: работает"},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Mix. Without it a failing case would be printed as raw bytes.
void PrintTo(const Mix& m, std::ostream* os) {
  *os << "apache=" << m.apache << " mysql=" << m.mySql << " ftp=" << m.ftpServ;
}

class StatusMix : public ::testing::TestWithParam<Mix> {};

TEST_P(StatusMix, CombinedCommandsFollowTheRunningServers) {
  const Mix& m = GetParam();
  const CombinedState s = CombinedOf(m.apache, m.mySql, m.ftpServ);
  EXPECT_EQ(m.combined.startAll, s.startAll);
  EXPECT_EQ(m.combined.stopAll, s.stopAll);
  EXPECT_EQ(m.combined.restartAll, s.restartAll);
}

TEST_P(StatusMix, TooltipIsThreeLinesOfFiftyCharactersWithBareLineFeeds) {
  const Mix& m = GetParam();
  const std::string tip = TrayTooltip(m.apache, m.mySql, m.ftpServ);
  EXPECT_EQ(m.tooltip, tip);
  // Counted after conversion because each Cyrillic letter takes two bytes in UTF-8. Both state
  // words have eight letters, so every mix gives 16 + 1 + 15 + 1 + 17 = 50.
  EXPECT_EQ(50u, Utf16FromUtf8(tip).size()) << "characters, as the tray counts them";
  EXPECT_EQ(std::string::npos, tip.find('\r'));
  EXPECT_EQ(2, std::count(tip.begin(), tip.end(), '\n'));
}

// The start-up display takes its states from the detected ids and hands back the tooltip.
TEST_P(StatusMix, StartupStateReturnsTheTooltipOfTheDetectedServers) {
  const Mix& m = GetParam();
  test::FakePlatform platform;
  ServerControl control(platform, "C:\\b\\");
  if (m.apache) platform.processes.push_back({30, "C:\\b\\apache\\bin\\httpd.exe"});
  if (m.mySql) platform.processes.push_back({20, "C:\\b\\mysql\\bin\\mysqld.exe"});
  if (m.ftpServ) platform.processes.push_back({40, "C:\\b\\ftpserv\\SlimFTPd.exe"});
  // Has to follow the lines that add processes, since the fake builds its table from the list as
  // it stands at the call.
  control.DetectServers();
  EXPECT_EQ(m.tooltip, control.ShowStartupState());  // with no display attached
  EXPECT_EQ(m.apache, control.IsRunning(ServerId::Apache));
  EXPECT_EQ(m.mySql, control.IsRunning(ServerId::MySql));
  EXPECT_EQ(m.ftpServ, control.IsRunning(ServerId::FtpServ));
}

INSTANTIATE_TEST_SUITE_P(AllEight, StatusMix, ::testing::ValuesIn(kMixes));

struct LookCase {
  bool running;
  const char* word;
  uint32_t colour;  // COLORREF: red in the low byte
  const char* caption;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << "running=" << c.running; }

class ServerLookOf : public ::testing::TestWithParam<LookCase> {};

TEST_P(ServerLookOf, GivesWordColourAndCaption) {
  const LookCase& c = GetParam();
  const ServerLook look = LookOf(c.running);
  // Compares the text; EXPECT_EQ on two char pointers would compare addresses.
  EXPECT_STREQ(c.word, look.word);
  EXPECT_EQ(c.colour, look.colour);
  EXPECT_STREQ(c.caption, look.caption);
}

// With red in the low byte, 0x0000FF is pure red for a stopped server and 0x008000 a half-bright
// green for a running one. The caption names the action on offer, so a running server is paired
// with the word for stopping.
INSTANTIATE_TEST_SUITE_P(BothStates, ServerLookOf,
                         ::testing::Values(LookCase{true, "работает", 0x008000, "Остановка"},
                                           LookCase{false, "отключен", 0x0000FF, "Запуск"}));

}  // namespace
}  // namespace tarn
