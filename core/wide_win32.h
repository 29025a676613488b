// The UTF-8 text of the program as Windows' wide functions take and give it.
#pragma once
#include <string>
#include <string_view>

#include "core/unicode.h"

namespace tarn {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is UTF-16");

inline std::wstring Wide(std::string_view utf8) {
  const std::u16string u = Utf16FromUtf8(utf8);
  return std::wstring(reinterpret_cast<const wchar_t*>(u.data()), u.size());
}

inline std::string Utf8(std::wstring_view wide) {
  return Utf8FromUtf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

}  // namespace tarn
