/*
 * Checks the rules for adding a virtual host: which names are accepted, how a failed folder
 * creation is worded, and which folders belong to a host. The first two are tables of rows run
 * through parameterised fixtures, the last a single test. Only strings and codes go in and out
 * here; the tests themselves create no folder.
 */
#include <gtest/gtest.h>

#include "core/text.h"
#include "core/vhost.h"

namespace tarn {
namespace {

struct NameCase {
  const char* name;
  bool accepted;
};

class HostNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostNameTest, RefusesNamesThatLeaveTheVhostsFolderOrLoseTheirEnd) {
  const auto& c = GetParam();
  // The quotes in the failure message make leading and trailing blanks visible.
  EXPECT_EQ(IsAcceptableHostName(c.name), c.accepted) << '"' << c.name << '"';
}

// The refused rows share two traits: the name ends in a blank or a full stop, or it holds a
// backslash, slash or colon. Windows drops such an ending, so "site." would land in the folder of
// "site"; the three characters would lead to another place than a folder directly inside vhosts.
// Blanks and dots elsewhere do no harm, which is why "..x" passes and "x.." does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostNameTest,
    ::testing::Values(NameCase{"mywebsite.ru", true},
                      NameCase{"", true},              // joins vhosts itself: "already exists"
                      NameCase{"  site", true},        // leading blanks are kept
                      NameCase{"site ", false},        // Windows would make "site"
                      NameCase{"site.", false},
                      NameCase{"  site  ", false},
                      NameCase{"site. .", false},
                      NameCase{"si te", true},         // a blank inside stays
                      NameCase{"сайт.рф", true},       // Cyrillic in the ANSI code page
                      NameCase{"..x", true},           // dots inside a name are just dots
                      NameCase{"x..", false},
                      NameCase{"...", false},
                      NameCase{" .. ", false},
                      NameCase{".x", true},
                      NameCase{"a*b", true},           // the folder function reports it
                      NameCase{".", false},
                      NameCase{"..", false},
                      NameCase{"..\\x", false},
                      NameCase{"a\\b", false},
                      NameCase{"a/b", false},
                      NameCase{"/", false},
                      NameCase{"\\", false},
                      NameCase{"C:x", false},          // drive-relative: another folder entirely
                      NameCase{"site:stream", false},  // an alternate data stream
                      NameCase{"site\\", false}));

struct CodeCase {
  unsigned long code;
  const char* text;  // as the error box shows it, full stop included
};

class FolderErrorTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FolderErrorTest, NamesTheSystemCodeInTheErrorBoxWording) {
  const auto& c = GetParam();
  // The code's text goes through WithFullStop first, so the rows hold the finished sentence rather
  // than the bare result of FolderErrorText.
  EXPECT_EQ(WithFullStop(FolderErrorText(c.code)), c.text);
}

// Codes 2 to 5 have wording of their own and the others show their number. Rows 1 and 6 sit just
// outside that range and catch a bound that is off by one.
INSTANTIATE_TEST_SUITE_P(Cases, FolderErrorTest,
                         ::testing::Values(CodeCase{2, "File not found."},
                                           CodeCase{3, "Invalid filename."},
                                           CodeCase{4, "Too many open files."},
                                           CodeCase{5, "File access denied."},
                                           CodeCase{123, "I/O error 123."},
                                           CodeCase{183, "I/O error 183."},
                                           CodeCase{1, "I/O error 1."},
                                           CodeCase{6, "I/O error 6."}));

// Each folder lies inside the one before it, so creating them by rising index always finds the
// parent in place. The blanks around the name must survive in all three paths: trimming it in only
// one of them would split the host over two folders.
TEST(HostFoldersTest, BuildsTheThreeFoldersInCreationOrderWithTheNameAsTyped) {
  const auto folders = HostFolders("C:\\Tarn wick\\", " мой сайт ");
  EXPECT_EQ(folders[0], "C:\\Tarn wick\\vhosts\\ мой сайт ");
  EXPECT_EQ(folders[1], "C:\\Tarn wick\\vhosts\\ мой сайт \\www");
  EXPECT_EQ(folders[2], "C:\\Tarn wick\\vhosts\\ мой сайт \\www\\cgi-bin");
}

}  // namespace
}  // namespace tarn
