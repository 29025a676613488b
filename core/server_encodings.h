// The encodings the bundle's servers read their files in: one rule for ravelto, which writes
// php.ini and my.ini in them, and for the panel, which reads them back.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

enum class TextEncoding { Utf8, Ansi };

struct FileVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
};

// What the encodings depend on, learnt from the bundle's programs and the system
// (core/server_facts_win32.h reads them).
struct ServerFacts {
  // php\php.exe's file version; nothing when it has no version resource or cannot be read.
  std::optional<FileVersion> phpVersion;
  // Whether mysql\bin\mysqld.exe's manifest declares the UTF-8 active code page.
  bool mysqldDeclaresUtf8 = false;
  // The build of Windows as it really is (not as a program without a manifest entry is told).
  uint32_t windowsBuild = 0;
};

// PHP reads paths as UTF-8 since 7.1; every PHP we ship is newer, so a php.exe that says
// nothing counts as one. Older ones read the system's ANSI code page.
TextEncoding PhpIniEncoding(const std::optional<FileVersion>& phpVersion);
// MySQL reads my.ini in the code page it runs with: UTF-8 where its manifest asks for that and
// Windows honours it (Windows 10 1903, build 18362, and later), the ANSI code page otherwise.
TextEncoding MyIniEncoding(bool mysqldDeclaresUtf8, uint32_t windowsBuild);
inline TextEncoding MyIniEncoding(const ServerFacts& facts) {
  return MyIniEncoding(facts.mysqldDeclaresUtf8, facts.windowsBuild);
}
constexpr uint32_t kFirstBuildWithUtf8CodePage = 18362;

// The file version of a version resource's bytes, found by the signature of its fixed part;
// nothing when there is none.
std::optional<FileVersion> FixedFileVersion(std::string_view versionResource);
// Whether a manifest's text has an activeCodePage element (of any namespace prefix) whose value
// is UTF-8, letter case aside.
bool DeclaresUtf8CodePage(std::string_view manifest);

// UTF-8 text in the encoding; nothing when the encoding cannot hold it (nor UTF-8 a name with a
// lone surrogate, which is no UTF-8).
std::optional<std::string> Encode(const std::string& utf8, TextEncoding encoding);
// Bytes a server reads in the encoding, as UTF-8: the ANSI code page's decoded, UTF-8's as they
// are.
std::string Decode(std::string_view bytes, TextEncoding encoding);

}  // namespace tarn
