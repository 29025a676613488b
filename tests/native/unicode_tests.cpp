#include <gtest/gtest.h>

#include <string>

#include "core/ansi.h"
#include "core/unicode.h"

namespace tarn {
namespace {

// Valid text in both forms: each side converts to the other exactly.
struct PairCase {
  const char* utf8;
  std::u16string utf16;
};

class UnicodePairTest : public ::testing::TestWithParam<PairCase> {};

TEST_P(UnicodePairTest, ConvertsBothWays) {
  const auto& c = GetParam();
  EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16);
  EXPECT_EQ(Utf8FromUtf16(c.utf16), c.utf8);
  EXPECT_TRUE(IsValidUtf8(c.utf8));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnicodePairTest,
    ::testing::Values(PairCase{"", u""}, PairCase{"C:\\srv\\x.exe", u"C:\\srv\\x.exe"},
                      PairCase{"Сервер", u"Сервер"},              // two bytes each
                      PairCase{"開発 ə", u"開発 ə"},              // three bytes, BMP
                      PairCase{"a🚀b", u"a\xD83D\xDE80" u"b"},    // a surrogate pair: four bytes
                      PairCase{"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},  // the last code point
                      PairCase{"\xEF\xBF\xBD", u"\xFFFD"}));  // the replacement character itself

// Names Windows allows but that are no Unicode text: an unpaired surrogate keeps its own place.
TEST(UnicodeTest, UnpairedSurrogatesSurviveTheRoundTrip) {
  for (const std::u16string& name : {std::u16string(u"a\xD800" u"b"), std::u16string(u"\xDC00"),
                                    std::u16string(u"x\xDBFF"), std::u16string(u"\xDE80\xD83D")}) {
    const std::string utf8 = Utf8FromUtf16(name);
    EXPECT_EQ(Utf16FromUtf8(utf8), name);
    EXPECT_FALSE(IsValidUtf8(utf8));
  }
}

struct InvalidCase {
  const char* bytes;
  std::u16string utf16;
};

class InvalidUtf8Test : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidUtf8Test, EachBadByteBecomesOneReplacementAndTheRestStays) {
  const auto& c = GetParam();
  EXPECT_FALSE(IsValidUtf8(c.bytes));
  EXPECT_EQ(Utf16FromUtf8(c.bytes), c.utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidUtf8Test,
    ::testing::Values(InvalidCase{"a\xC2", u"a\xFFFD"},              // cut short at the end
                      InvalidCase{"\xD1\x81\xE0", u"с\xFFFD"},       // cp1251 "а" after UTF-8 "с"
                      InvalidCase{"\xC1\xBF" "z", u"\xFFFD\xFFFDz"},  // overlong
                      InvalidCase{"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},  // overlong slash
                      InvalidCase{"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // > U+10FFFF
                      InvalidCase{"\xFF\xFE", u"\xFFFD\xFFFD"},
                      InvalidCase{"\xE2\x82" "a", u"\xFFFD\xFFFD" u"a"}));

TEST(UnicodeTest, ArbitraryBytesNeverCrashAndKeepTheirAsciiInOrder) {
  uint32_t seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::string bytes;
    std::string ascii;
    for (int i = 0; i < 24; ++i) {
      seed = seed * 1103515245u + 12345u;
      const char c = static_cast<char>(seed >> 24);
      bytes += c;
      if (static_cast<unsigned char>(c) < 0x80) ascii += c;
    }
    std::string kept;
    for (char16_t c : Utf16FromUtf8(bytes))
      if (c < 0x80) kept += static_cast<char>(c);
    EXPECT_EQ(kept, ascii);
  }
}

// Natively the system's code page is 1251, as on a Russian Windows.
TEST(AnsiTest, CodePage1251BothWays) {
  const std::string cp1251 = "C:\\\xD1\xE5\xF0\xE2\xE5\xF0 \xB9";  // "C:\Сервер №"
  EXPECT_EQ(Utf8FromAnsi(cp1251), "C:\\Сервер №");
  EXPECT_EQ(AnsiFromUtf8("C:\\Сервер №"), cp1251);
  EXPECT_EQ(Utf8FromAnsi("a\x98" "b"), "a\xC2\x98" "b");  // the one byte 1251 leaves undefined
}

TEST(AnsiTest, ACharacterOutsideTheCodePageHasNoForm) {
  EXPECT_EQ(AnsiFromUtf8("D:\\開発"), std::nullopt);
  EXPECT_EQ(AnsiFromUtf8("Ærlig"), std::nullopt);  // no best fit to "AE" or "A"
  EXPECT_EQ(AnsiFromUtf8(""), std::string());
}

}  // namespace
}  // namespace tarn
