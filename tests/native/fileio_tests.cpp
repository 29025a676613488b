/*
 * Checks how a text of unknown length is read through a fill callback into a buffer that grows
 * until the text fits, and what the program's own folder looks like. FillCut plays the system call
 * and counts its calls, so the tests can bound the retries as well as compare the text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/fileio.h"

namespace tarn {
namespace {

// Fills as GetModuleFileNameW does: a text cut to the buffer returns the buffer's size.
template <typename Char>
size_t FillCut(const std::basic_string<Char>& text, Char* buffer, size_t size, int& calls) {
  ++calls;
  // A return equal to size is the only sign of a cut, so a text that exactly fills the buffer
  // looks cut too.
  const size_t n = std::min(text.size(), size);
  std::copy(text.begin(), text.begin() + n, buffer);
  return n;
}

// In characters of either width: the Windows functions fill UTF-16 units.
TEST(ExecutableFolderTest, TextOfAnyLengthIsReadWhole) {
  for (const size_t length : {1u, 255u, 256u, 257u, 1000u, 40000u}) {
    const std::string path = "C:\\" + std::string(length, 'x');
    int calls = 0;
    EXPECT_EQ(TextOfGrowingBuffer([&](char* b, size_t s) { return FillCut(path, b, s, calls); }),
              path)
        << length;
    // Bounds the growth: doubling from 256, for example, reaches 65536 on the ninth call, enough
    // for the longest path here, 40003 characters.
    EXPECT_LE(calls, 9);
    const std::wstring wide = L"C:\\" + std::wstring(length, L'\x958B');
    calls = 0;
    EXPECT_EQ(TextOfGrowingBuffer<wchar_t>(
                  [&](wchar_t* b, size_t s) { return FillCut(wide, b, s, calls); }),
              wide)
        << length;
    EXPECT_LE(calls, 9);
  }
}

TEST(ExecutableFolderTest, FailureOrEndlessTextGivesNothing) {
  int calls = 0;
  // Zero means failure and must end the loop at once, without a retry in a larger buffer.
  EXPECT_EQ(TextOfGrowingBuffer([&](char*, size_t) { return ++calls, size_t{0}; }), "");
  EXPECT_EQ(calls, 1);
  // Longer than the reader is willing to grow for: the result is empty, not the first part of the
  // text.
  const std::string endless(200000, 'x');
  EXPECT_EQ(TextOfGrowingBuffer([&](char* b, size_t s) { return FillCut(endless, b, s, calls); }),
            "");
}

TEST(ExecutableFolderTest, IsTheFolderOfThisTestProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
#ifdef _WIN32
  EXPECT_EQ(folder.back(), '\\');
  EXPECT_TRUE(FileExists(folder + "fileio_tests.exe")) << folder;
#else
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(FileExists(folder + "fileio_tests")) << folder;
#endif
}

}  // namespace
}  // namespace tarn
