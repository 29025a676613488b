#include <gtest/gtest.h>

#include <string>

#include "core/ini_key.h"

namespace tarn {
namespace {

TEST(WriteIniKeyTest, PhpTakesEveryOrdinarySectionAndMySqlItsGroup) {
  const struct {
    bool php;
    const char* before;
    const char* after;
  } cases[] = {
      // PHP reads entries before any section and in every ordinary one, the last winning.
      {true, "k=a\r\n[PHP]\r\nk=b\r\n[ffi]\r\nk = c\r\n", "k=v\r\n[PHP]\r\nk=v\r\n[ffi]\r\nk = v\r\n"},
      {true, "[PHP]\nx=1\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n",
       "[PHP]\nx=1\nk=v\n[Path=/w]\nk=a\n[HOST=dev.local]\nk=b\n[hostile]\nk=c\n"},
      {true, "[a]\nx=1", "[a]\nx=1\n\n[PHP]\nk=v\n"},
      {false, "k=a\n[client]\nk=b\n[mysqld]\nk=c\n[mysqld]\nk=d\n",
       "k=a\n[client]\nk=b\n[mysqld]\nk=v\n[mysqld]\nk=v\n"},
      {false, "[mysqld]\r\nx=1\r\n; end\r\n", "[mysqld]\r\nx=1\r\nk=v\r\n; end\r\n"},
  };
  for (const auto& c : cases) {
    const std::string written = c.php ? WritePhpIniKey(c.before, "PHP", "k", "v")
                                      : WriteMyIniKey(c.before, "mysqld", "k", "v");
    EXPECT_EQ(written, c.after) << c.before;
  }
}

}  // namespace
}  // namespace tarn
