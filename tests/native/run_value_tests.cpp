#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/run_value.h"
#include "support/fake_platform.h"

namespace tarn {
namespace {

using test::FakePlatform;

// How the machine resolves paths: substituted and mapped drives, final names of whole paths,
// files that cannot be opened.
struct Machine {
  std::map<std::string, std::string> drives;
  std::map<std::string, std::string> finalNames;
  std::vector<std::string> missingFiles;
};

void Script(FakePlatform& platform, const Machine& machine) {
  platform.drives = machine.drives;
  platform.finalNames = machine.finalNames;
  platform.missingFiles = machine.missingFiles;
}

// A substituted drive and a mapped one, a short name and a junction of the same bundle.
const Machine kMachine{
    {{"S:", "C:\\Work"}, {"N:", "\\\\host\\share"}},
    {{"C:\\TARNWI~1\\TARNPA~1.EXE", "C:\\Tarnwick Bundle\\tarnpanel.exe"},
     {"C:\\Link\\tarnpanel.exe", "D:\\Real\\tarnpanel.exe"}},
    {}};

struct CommandCase {
  const char* name;
  const char* startedAs;  // the executable's path as the panel was started by it
  const char* command;    // what the Run value holds
  Machine machine = kMachine;
};

class RunValueCommandTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(RunValueCommandTest, NamesTheExecutableByItsFinalPath) {
  const CommandCase& c = GetParam();
  FakePlatform platform;
  Script(platform, c.machine);
  EXPECT_EQ(RunValueCommand(platform, c.startedAs), c.command);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunValueCommandTest,
    ::testing::Values(
        CommandCase{"Plain", "C:\\Tarnwick\\tarnpanel.exe", "\"C:\\Tarnwick\\tarnpanel.exe\""},
        // A substituted drive is gone at the next logon unless something makes it again.
        CommandCase{"SubstitutedDrive", "S:\\Tarnwick\\tarnpanel.exe",
                    "\"C:\\Work\\Tarnwick\\tarnpanel.exe\""},
        // A drive mapped in this session: the share itself.
        CommandCase{"MappedDrive", "N:\\Tarnwick\\tarnpanel.exe",
                    "\"\\\\host\\share\\Tarnwick\\tarnpanel.exe\""},
        CommandCase{"ShortName", "C:\\TARNWI~1\\TARNPA~1.EXE",
                    "\"C:\\Tarnwick Bundle\\tarnpanel.exe\""},
        CommandCase{"Junction", "C:\\Link\\tarnpanel.exe", "\"D:\\Real\\tarnpanel.exe\""},
        // No final path to be had (the function missing, the file not opened): as spelt.
        CommandCase{"NoFinalPath", "S:\\Tarnwick\\tarnpanel.exe",
                    "\"S:\\Tarnwick\\tarnpanel.exe\"",
                    Machine{{{"S:", "C:\\Work"}}, {}, {"S:\\Tarnwick\\tarnpanel.exe"}}}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

struct StartsCase {
  const char* name;
  const char* startedAs;
  const char* data;  // the Run value's data as found
  bool startsIt;
};

class RunValueStartsTest : public ::testing::TestWithParam<StartsCase> {};

TEST_P(RunValueStartsTest, ComparesByTheFinalPath) {
  const StartsCase& c = GetParam();
  FakePlatform platform;
  Script(platform, kMachine);
  EXPECT_EQ(RunValueStartsExecutable(platform, c.data, c.startedAs), c.startsIt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunValueStartsTest,
    ::testing::Values(
        // Written by this panel, whatever spelling started it then and now.
        StartsCase{"WrittenFromTheRealPath", "C:\\Work\\Tarnwick\\tarnpanel.exe",
                   "\"C:\\Work\\Tarnwick\\tarnpanel.exe\"", true},
        StartsCase{"StartedThroughTheSubstitutedDrive", "S:\\Tarnwick\\tarnpanel.exe",
                   "\"C:\\Work\\Tarnwick\\tarnpanel.exe\"", true},
        StartsCase{"StartedThroughTheShortName", "C:\\TARNWI~1\\TARNPA~1.EXE",
                   "\"C:\\Tarnwick Bundle\\tarnpanel.exe\"", true},
        StartsCase{"StartedThroughTheJunction", "C:\\Link\\tarnpanel.exe",
                   "\"D:\\Real\\tarnpanel.exe\"", true},
        StartsCase{"StartedThroughTheMappedDrive", "N:\\Tarnwick\\tarnpanel.exe",
                   "\"\\\\host\\share\\Tarnwick\\tarnpanel.exe\"", true},
        StartsCase{"OtherLetterCase", "S:\\Tarnwick\\tarnpanel.exe",
                   "\"c:\\work\\TARNWICK\\TARNPANEL.EXE\"", true},
        // Written by an earlier panel through the spelling that started it.
        StartsCase{"EarlierValueThroughTheSubstitutedDrive", "C:\\Work\\Tarnwick\\tarnpanel.exe",
                   "\"S:\\Tarnwick\\tarnpanel.exe\"", true},
        StartsCase{"EarlierValueThroughTheShortName", "C:\\Tarnwick Bundle\\tarnpanel.exe",
                   "\"C:\\TARNWI~1\\TARNPA~1.EXE\"", true},
        // Another executable, or this one with something more.
        StartsCase{"MovedBundle", "S:\\Tarnwick\\tarnpanel.exe",
                   "\"C:\\Elsewhere\\tarnpanel.exe\"", false},
        StartsCase{"WithAnArgument", "C:\\Work\\Tarnwick\\tarnpanel.exe",
                   "\"C:\\Work\\Tarnwick\\tarnpanel.exe\" -x", false},
        StartsCase{"Unquoted", "C:\\Work\\Tarnwick\\tarnpanel.exe",
                   "C:\\Work\\Tarnwick\\tarnpanel.exe", false},
        StartsCase{"QuoteInside", "C:\\Work\\Tarnwick\\tarnpanel.exe",
                   "\"C:\\Work\\Tarnwick\\tarnpanel.exe\" \"x\"", false},
        StartsCase{"Empty", "C:\\Work\\Tarnwick\\tarnpanel.exe", "", false},
        StartsCase{"QuotesAlone", "C:\\Work\\Tarnwick\\tarnpanel.exe", "\"\"", false}),
    [](const ::testing::TestParamInfo<StartsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn
