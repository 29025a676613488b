// Text inside both programs is UTF-8 in std::string; Windows takes and gives UTF-16. These two
// conversions are the one crossing between them (core/wide_win32.h puts them on wchar_t).
//
// Every file name Windows can hold survives the round trip UTF-16 -> UTF-8 -> UTF-16, also a
// name with an unpaired surrogate (NTFS allows one): such a surrogate is written as its own
// three-byte sequence, as WTF-8 does, and read back as itself. Bytes that are no UTF-8 at all
// become U+FFFD each, and the text around them is kept.
#pragma once
#include <string>
#include <string_view>

namespace tarn {

std::u16string Utf16FromUtf8(std::string_view utf8);
std::string Utf8FromUtf16(std::u16string_view utf16);

// Strict UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The UTF-8 byte-order mark, which Notepad writes at the start of a UTF-8 file.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

}  // namespace tarn
