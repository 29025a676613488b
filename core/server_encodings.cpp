/*
 * Settles which encoding php.ini and my.ini take and converts text to and from it. The raw bytes
 * of a program's version resource or manifest are parsed here without any Windows call, the
 * results feed the two rules that pick a TextEncoding, and that value then steers Encode and
 * Decode. No state is kept between calls.
 */
#include "core/server_encodings.h"

#include <cstring>

#include "core/ansi.h"
#include "core/text.h"
#include "core/unicode.h"

namespace tarn {

std::optional<std::string> Encode(const std::string& utf8, TextEncoding encoding) {
  if (encoding == TextEncoding::Ansi) return AnsiFromUtf8(utf8);
  // UTF-8 goes out unchanged, so this check is what stops malformed text from being written.
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return utf8;
}

std::string Decode(std::string_view bytes, TextEncoding encoding) {
  return encoding == TextEncoding::Ansi ? Utf8FromAnsi(bytes) : std::string(bytes);
}

TextEncoding PhpIniEncoding(const std::optional<FileVersion>& phpVersion) {
  if (!phpVersion) return TextEncoding::Utf8;
  // 5.6 and 7.0 give Ansi, 7.1 gives Utf8; 8.0 does too, since minor counts only when major is 7.
  const bool before71 =
      phpVersion->major < 7 || (phpVersion->major == 7 && phpVersion->minor < 1);
  return before71 ? TextEncoding::Ansi : TextEncoding::Utf8;
}

TextEncoding MyIniEncoding(bool mysqldDeclaresUtf8, uint32_t windowsBuild) {
  // A build of 0, which WindowsBuildNumber returns on failure, falls to Ansi.
  return mysqldDeclaresUtf8 && windowsBuild >= kFirstBuildWithUtf8CodePage ? TextEncoding::Utf8
                                                                           : TextEncoding::Ansi;
}

std::optional<FileVersion> FixedFileVersion(std::string_view versionResource) {
  // VS_FIXEDFILEINFO: the signature 0xFEEF04BD, the structure's version, then the file version's
  // high double word (major << 16 | minor), all little-endian and 32-bit aligned.
  constexpr char kSignature[] = {'\xBD', '\x04', '\xEF', '\xFE'};
  constexpr size_t kFileVersionMs = 8;
  // The bound covers the signature and the four version bytes read after it, so data under 12
  // bytes is never touched.
  for (size_t at = 0; at + kFileVersionMs + 4 <= versionResource.size(); at += 4) {
    if (std::memcmp(versionResource.data() + at, kSignature, sizeof kSignature) != 0) continue;
    const auto byte = [&](size_t i) {
      return static_cast<uint16_t>(static_cast<unsigned char>(versionResource[at + i]));
    };
    FileVersion version;
    // Low byte first, minor before major: 01 00 08 00 is version 8.1.
    version.minor = static_cast<uint16_t>(byte(kFileVersionMs) | byte(kFileVersionMs + 1) << 8);
    version.major =
        static_cast<uint16_t>(byte(kFileVersionMs + 2) | byte(kFileVersionMs + 3) << 8);
    return version;
  }
  return std::nullopt;
}

bool DeclaresUtf8CodePage(std::string_view manifest) {
  for (size_t open = manifest.find('<'); open != std::string_view::npos;
       open = manifest.find('<', open + 1)) {
    if (manifest.compare(open, 4, "<!--") == 0) {  // a comment declares nothing
      // Leaves open on the comment's end, so tags inside the comment are passed over.
      open = manifest.find("-->", open);
      if (open == std::string_view::npos) return false;
      continue;
    }
    const size_t close = manifest.find('>', open);
    if (close == std::string_view::npos) return false;
    const std::string_view tag = manifest.substr(open + 1, close - open - 1);
    // The element's name without its namespace prefix; end tags, comments and empty elements
    // ("<x/>") hold no value.
    std::string_view name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    if (const size_t colon = name.rfind(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    if (name != "activeCodePage" || tag.empty() || tag.back() == '/') continue;
    // With no further '<' the count is clamped and the value runs to the end of the text.
    const size_t valueEnd = manifest.find('<', close);
    const std::string_view value = manifest.substr(close + 1, valueEnd - close - 1);
    if (EqualNoCase(TrimControl(value), "UTF-8")) return true;
  }
  return false;
}

}  // namespace tarn
