// The error mode both programs set first: the system's boxes for a missing disk and a file that
// cannot be opened are off, and what the starter had set stays.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "ui/application.h"

namespace {

// The mode this process had, back after the test.
class ErrorModeKept {
 public:
  ErrorModeKept() : mode_(GetErrorMode()) {}
  ~ErrorModeKept() { SetErrorMode(mode_); }

 private:
  UINT mode_;
};

struct ModeCase {
  const char* name;
  UINT before;
  UINT after;
};

class QuietErrorModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(QuietErrorModeTest, TurnsTheBoxesOffAndKeepsTheStartersBits) {
  const ModeCase& c = GetParam();
  const ErrorModeKept kept;
  SetErrorMode(c.before);
  ASSERT_EQ(GetErrorMode(), c.before);
  EXPECT_EQ(ui::QuietSystemErrorBoxes(), c.after);
  EXPECT_EQ(GetErrorMode(), c.after);
}

constexpr UINT kQuiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietErrorModeTest,
    ::testing::Values(ModeCase{"Default", 0, kQuiet},
                      ModeCase{"StartersGpFaultBitStays", SEM_NOGPFAULTERRORBOX,
                               kQuiet | SEM_NOGPFAULTERRORBOX},
                      ModeCase{"OneBitSetAlready", SEM_FAILCRITICALERRORS, kQuiet}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

}  // namespace
