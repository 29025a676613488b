/*
 * Checks the text handling behind following Apache's include directives: finding the root a
 * configuration was written for, listing the patterns it includes, resolving a path inside the
 * bundle and matching names against a wildcard. Every case passes plain strings and compares the
 * result, so no configuration files are needed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "configurator/include_walk.h"

namespace tarn {
namespace {

// The MySQL basedir counts only under [mysqld] and only when its last folder is mysql, which is
// taken off: /old/tw/mysql/ gives /old/tw, while a path ending in bin gives nothing. Doubled
// backslashes stay as written.
TEST(PreviousRootTest, ServerRootThenDefineThenMySqlBaseDir) {
  const struct {
    const char* httpd;
    const char* my;
    const char* expected;
  } cases[] = {
      {"ServerRoot \"C:/old/tw\"\r\n", "", "C:/old/tw"},
      {"Define SRVROOT \"C:/a\"\nserverroot \"${SRVROOT}\"\n", "", "C:/a"},
      {"Define  SRVROOT c:/b # x\n", "[mysqld]\nbasedir=C:\\x\\mysql\n", "c:/b"},
      {"# ServerRoot \"C:/no\"\n", "[mysqld]\nbasedir = \"C:\\\\old\\\\tw\\\\mysql\"\n", "C:\\\\old\\\\tw"},
      {"", "[client]\nbasedir=C:\\x\\mysql\n[mysqld]\nbasedir=/old/tw/mysql/\n", "/old/tw"},
      {"", "[mysqld]\nbasedir=C:\\x\\bin\n", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PreviousRoot(c.httpd, c.my), c.expected) << c.httpd << c.my;
}

// The bundle is compared without case but the path keeps its own spelling, and a path without a
// drive gets the bundle's. The match must end at a separator, so tw2 is outside tw; the bundle
// folder itself gives nothing too.
TEST(PathInBundleTest, RelativeToTheBundleAndOnlyInsideIt) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"conf/extra/v.conf", "C:\\b\\tw\\conf\\extra\\v.conf"},
      {"C:/B/tw/./conf/../x.conf", "C:\\B\\tw\\x.conf"},
      {"/b/tw/x.conf", "C:\\b\\tw\\x.conf"},
      {"../outside.conf", ""},
      {"D:/b/tw/x.conf", ""},
      {"C:/b/tw2/x.conf", ""},
      {"C:/b/tw", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PathInBundle(c.path, "C:\\b\\tw\\"), c.expected) << c.path;
}

// Relative patterns come back unresolved and separators unchanged; a directive without an argument
// adds nothing.
TEST(IncludedPatternsTest, BothDirectivesInAnyCaseWithTheRootTakenForSrvRoot) {
  EXPECT_EQ(IncludedPatterns("Include ${SRVROOT}/conf/a.conf\r\n  includeoptional \"conf/b c/*.conf\"\n"
                             "# Include no\nIncludeX no\nInclude\n\tINCLUDE d # x",
                             "C:\\b"),
            (std::vector<std::string>{"C:\\b/conf/a.conf", "conf/b c/*.conf", "d"}));
}

// The whole name must match, so *.conf refuses a.conf.bak.
TEST(WildcardMatchTest, AsApacheMatchesNamesWithoutCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {{"*.conf", "a.conf", true},      {"*.conf", "a.CONF", true},
               {"*.conf", "a.conf.bak", false}, {"h?.conf", "h1.conf", true},
               {"h?.conf", "h12.conf", false},  {"[a-c]*", "B.x", true},
               {"[!a-c]*", "b.x", false},       {"*", "", true},
               {"a*b*c", "axxbyyc", true},      {"a*b*c", "axxbyy", false}};
  for (const auto& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace tarn
