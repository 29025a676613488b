#include <iconv.h>

#include <cerrno>

#include "core/ansi.h"

namespace tarn {

namespace {

constexpr const char* kCodePageName = "CP1251";

// The whole input through iconv, or nothing when a character cannot be converted.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(input.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  char* at = out.data();
  size_t outLeft = out.size();
  const size_t result = iconv(cd, &in, &inLeft, &at, &outLeft);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Utf8FromAnsi(std::string_view ansi) {
  // Code page 1251 leaves one byte (0x98) without a character, which Windows reads as U+0098
  // and iconv refuses: the text is converted around it.
  std::string out;
  for (;;) {
    const size_t gap = ansi.find('\x98');
    out += Convert("UTF-8", kCodePageName, ansi.substr(0, gap)).value_or("");
    if (gap == std::string_view::npos) return out;
    out += "\xC2\x98";
    ansi.remove_prefix(gap + 1);
  }
}

std::optional<std::string> AnsiFromUtf8(std::string_view utf8) {
  return Convert(kCodePageName, "UTF-8", utf8);
}

unsigned AnsiCodePage() { return 1251; }

}  // namespace tarn
