#include "support/random_profile.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/text.h"

namespace tarn::test {

namespace {

// The file's lines, each with its break.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string::npos)
      end = bytes.size();
    else
      end += bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    lines.push_back(bytes.substr(at, end - at));
    at = end;
  }
  return lines;
}

std::string WithoutBreak(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  return line;
}

}  // namespace

std::string RandomProfile::FileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  const size_t count = Below(30);
  for (size_t i = 0; i < count; ++i) {
    if (Below(4) == 0) bytes += Blanks();
    bytes += lines[Below(lines.size())];
    if (i + 1 < count || Below(4) != 0) bytes += Break();
  }
  return bytes;
}

void ExpectOnlyItsOwnLines(const std::string& before, const std::string& after,
                           const std::string& section, const std::string& key,
                           const std::string& value, bool everywhere) {
  // Lines alike at both ends are kept; what lies between is the write's.
  const std::vector<std::string> old = LinesOf(before), now = LinesOf(after);
  size_t head = 0, tail = 0;
  while (head < old.size() && head < now.size() && old[head] == now[head]) ++head;
  while (tail < old.size() - head && tail < now.size() - head &&
         old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
    ++tail;
  const std::vector<std::string> gone(old.begin() + head, old.end() - tail);
  const std::vector<std::string> came(now.begin() + head, now.end() - tail);
  const std::string_view trimmed = TrimBlanks(value);
  if (gone.size() == came.size()) {
    // In place: each changed line keeps its text up to the "=" and holds the value; lines
    // between two changed ones (every occurrence) are kept.
    ASSERT_TRUE(everywhere || gone.size() <= 1);
    for (size_t i = 0; i < gone.size(); ++i) {
      if (gone[i] == came[i]) continue;
      const size_t eq = gone[i].find('=');
      ASSERT_NE(eq, std::string::npos);
      EXPECT_EQ(came[i].substr(0, eq + 1), gone[i].substr(0, eq + 1));
      EXPECT_TRUE(SamePath(TrimBlanks(gone[i].substr(0, eq)), key));
      EXPECT_EQ(TrimBlanks(WithoutBreak(came[i].substr(eq + 1))), trimmed);
    }
  } else {
    // Added: at most the old last line, given a break, then a blank line, a header, the entry.
    ASSERT_LE(gone.size(), 1u);
    size_t i = 0;
    if (gone.size() == 1) {
      ASSERT_EQ(head + 1, old.size());
      EXPECT_EQ(WithoutBreak(came[i++]), gone[0]);
    }
    if (i < came.size() && WithoutBreak(came[i]).empty()) ++i;
    if (came.size() - i == 2) {
      EXPECT_EQ(WithoutBreak(came[i++]), "[" + section + "]");
    }
    ASSERT_EQ(came.size() - i, 1u);
    EXPECT_EQ(WithoutBreak(came[i]), key + "=" + value);
  }
}

}  // namespace tarn::test
