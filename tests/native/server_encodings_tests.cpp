/*
 * Checks how the text encoding of the PHP and MySQL configuration files is chosen, and what that
 * choice rests on: a version found in resource bytes, a code page declared in a manifest, and the
 * conversion itself. Each piece is tested alone, and no result is passed from one function to the
 * next. Inputs are literals or bytes built by VersionResource, so no real executable is needed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/server_encodings.h"

namespace tarn {
namespace {

struct PhpEncodingCase {
  std::optional<FileVersion> version;
  TextEncoding expected;
};

// A missing version counts as UTF-8, while 0.0 counts as older than 7.1. The rows 7.0 and 7.1 fix
// the limit; 5.99 and 10.0 catch a comparison by the minor number alone or by text.
TEST(EncodingChoiceTest, PhpReadsUtf8From71OnAndWhenItSaysNothing) {
  const PhpEncodingCase cases[] = {
      {std::nullopt, TextEncoding::Utf8},           {FileVersion{4, 4}, TextEncoding::Ansi},
      {FileVersion{5, 6}, TextEncoding::Ansi},      {FileVersion{5, 99}, TextEncoding::Ansi},
      {FileVersion{7, 0}, TextEncoding::Ansi},      {FileVersion{7, 1}, TextEncoding::Utf8},
      {FileVersion{7, 4}, TextEncoding::Utf8},      {FileVersion{8, 0}, TextEncoding::Utf8},
      {FileVersion{8, 2}, TextEncoding::Utf8},      {FileVersion{10, 0}, TextEncoding::Utf8},
      {FileVersion{0, 0}, TextEncoding::Ansi},  // a resource that says 0.0 is taken at its word
  };
  for (const auto& c : cases)
    EXPECT_EQ(PhpIniEncoding(c.version), c.expected)
        << (c.version ? std::to_string(c.version->major) + "." + std::to_string(c.version->minor)
                      : std::string("none"));
}

// Both conditions must hold: 18361 falls back to Ansi even with the declaration, and 22631 stays
// Ansi without it.
TEST(EncodingChoiceTest, MySqlReadsUtf8OnlyWhereItAsksAndWindowsHonoursIt) {
  const struct {
    bool declaresUtf8;
    uint32_t build;
    TextEncoding expected;
  } cases[] = {
      {true, 18362, TextEncoding::Utf8},  {true, 19045, TextEncoding::Utf8},
      {true, 22631, TextEncoding::Utf8},  {true, 18361, TextEncoding::Ansi},
      {true, 17763, TextEncoding::Ansi},  {true, 9600, TextEncoding::Ansi},
      {true, 7601, TextEncoding::Ansi},   {true, 0, TextEncoding::Ansi},
      {false, 22631, TextEncoding::Ansi}, {false, 18362, TextEncoding::Ansi},
      {false, 7601, TextEncoding::Ansi},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MyIniEncoding(c.declaresUtf8, c.build), c.expected)
        << c.declaresUtf8 << " " << c.build;
}

// A version resource as resource compilers lay it out: the header and key "VS_VERSION_INFO" in
// UTF-16, padding to 32 bits, then the fixed part.
std::string VersionResource(uint16_t major, uint16_t minor, size_t padding = 0) {
  // The length 6 is passed because the literal holds zero bytes: without it the string would end
  // after three.
  std::string bytes("\x5C\x03\x34\x00\x00\x00", 6);
  // Braces make a two-character string of the letter and a zero byte; parentheses would pick the
  // fill constructor and give c zero bytes.
  for (char c : std::string("VS_VERSION_INFO")) bytes += std::string{c, '\0'};
  // 6 header bytes, 30 of key and these 4 put the signature at offset 40, a multiple of 4.
  bytes += std::string(2 + 2, '\0');  // terminator and padding
  bytes += std::string(padding, '\0');
  const auto dword = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  dword(0xFEEF04BD);
  dword(0x00010000);
  // The cast comes before the shift: a uint16_t would be promoted to int, where 0xFFFF << 16 does
  // not fit. 8 and 2 give 0x00080002.
  dword(static_cast<uint32_t>(major) << 16 | minor);
  dword(0x00030004);  // the low part: build and revision
  // Together with the four values above this makes 13, or 52 bytes, the 0x34 in the header.
  for (int i = 0; i < 9; ++i) dword(0);
  return bytes;
}

TEST(FixedFileVersionTest, FoundByItsAlignedSignature) {
  const auto version = [](const std::string& bytes) {
    const std::optional<FileVersion> v = FixedFileVersion(bytes);
    return v ? std::to_string(v->major) + "." + std::to_string(v->minor) : std::string("none");
  };
  EXPECT_EQ(version(VersionResource(8, 2)), "8.2");
  EXPECT_EQ(version(VersionResource(5, 6)), "5.6");
  EXPECT_EQ(version(VersionResource(7, 1)), "7.1");
  EXPECT_EQ(version(VersionResource(0xFFFF, 0xFFFE)), "65535.65534");
  EXPECT_EQ(version(VersionResource(8, 2, 2)), "none");  // off the 32-bit grid: not the signature
  // 48 bytes keep the signature at offset 40 but end just before the major and minor numbers.
  EXPECT_EQ(version(VersionResource(8, 2).substr(0, 48)), "none");  // cut in the fixed part
  EXPECT_EQ(version(""), "none");
  EXPECT_EQ(version(std::string(64, '\0')), "none");
}

// The element name must match exactly apart from a namespace prefix; the value is compared without
// regard to case or surrounding whitespace. Text inside an XML comment does not count, and a tag
// cut off by the end gives false.
TEST(DeclaresUtf8CodePageTest, OnlyAnActiveCodePageElementOfValueUtf8) {
  const struct {
    const char* manifest;
    bool expected;
  } cases[] = {
      {"<assembly><application xmlns=\"urn:schemas-microsoft-com:asm.v3\"><windowsSettings>"
       "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8"
       "</activeCodePage></windowsSettings></application></assembly>",
       true},
      {"<ws2019:activeCodePage>utf-8</ws2019:activeCodePage>", true},
      {"<activeCodePage>\r\n  Utf-8 \t</activeCodePage>", true},
      {"<activeCodePage>Legacy</activeCodePage>", false},
      {"<activeCodePage>UTF-16</activeCodePage>", false},
      {"<activeCodePage>UTF-8x</activeCodePage>", false},
      {"<activeCodePageX>UTF-8</activeCodePageX>", false},
      {"<activeCodePage/><x>UTF-8</x>", false},
      {"<!-- <activeCodePage>UTF-8</activeCodePage> --><activeCodePage>Legacy</activeCodePage>",
       false},
      {"<dpiAware>true</dpiAware><!-- UTF-8 -->", false},
      {"<activecodepage>UTF-8</activecodepage>", false},  // XML names keep their case
      {"", false},
      {"<activeCodePage", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DeclaresUtf8CodePage(c.manifest), c.expected) << c.manifest;
}

// What ravelto writes a path as, and what the panel reads back from those bytes: the same text.
TEST(ServerTextTest, EncodedAndDecodedBackByTheSameEncoding) {
  const struct {
    const char* text;
    TextEncoding encoding;
    std::optional<std::string> bytes;  // nothing: the encoding cannot hold the text
  } cases[] = {
      {"C:/tw/mysql", TextEncoding::Ansi, "C:/tw/mysql"},
      {"C:/Папка/tw", TextEncoding::Ansi, "C:/\xcf\xe0\xef\xea\xe0/tw"},  // code page 1251
      {"C:/Папка/tw", TextEncoding::Utf8, "C:/Папка/tw"},
      {"C:/開発", TextEncoding::Ansi, std::nullopt},
      {"C:/開発", TextEncoding::Utf8, "C:/開発"},
      {"C:/\xED\xA0\x80", TextEncoding::Utf8, std::nullopt},  // a lone surrogate's form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Encode(c.text, c.encoding), c.bytes);
    if (c.bytes) {
      EXPECT_EQ(Decode(*c.bytes, c.encoding), c.text);
    }
  }
  // Bytes are read in the encoding given, whatever else they might be.
  EXPECT_EQ(Decode("Папка", TextEncoding::Ansi), "РџР°РїРєР°");
  // In UTF-8, CF needs a continuation byte behind it and E0 is not one; the malformed bytes come
  // back unchanged instead of being dropped or replaced.
  EXPECT_EQ(Decode("\xcf\xe0\xef\xea\xe0", TextEncoding::Utf8), "\xcf\xe0\xef\xea\xe0");
}

}  // namespace
}  // namespace tarn
