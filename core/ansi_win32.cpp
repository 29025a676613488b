/*
 * Converts text between UTF-8 and the system's ANSI code page, by way of UTF-16 in both
 * directions. Each conversion asks the system for the length first, then fills a string of exactly
 * that size.
 */
#include <windows.h>

#include "core/ansi.h"
#include "core/wide_win32.h"

namespace tarn {

std::string Utf8FromAnsi(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int size = static_cast<int>(ansi.size());
  // The size is passed explicitly, so the length counts no terminator.
  const int length = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), length);
  return Utf8(wide);
}

std::optional<std::string> AnsiFromUtf8(std::string_view utf8) {
  // The system call fails on a size of zero, so empty text succeeds here instead of ending as
  // nullopt.
  if (utf8.empty()) return std::string();
  const std::wstring wide = Wide(utf8);
  const int size = static_cast<int>(wide.size());
  // UTF-8 as the ANSI code page holds every character; the flags below are refused for it.
  const bool utf8Acp = GetACP() == CP_UTF8;
  // Without this flag a missing character could become a lookalike, such as "ā" turned into "a" in
  // code page 1252, and usedDefault would stay FALSE.
  const DWORD flags = utf8Acp ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* usedDefaultOut = utf8Acp ? nullptr : &usedDefault;
  const int length =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, usedDefaultOut);
  if (length <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), size, out.data(), length, nullptr,
                      usedDefaultOut);
  if (usedDefault) return std::nullopt;
  return out;
}

unsigned AnsiCodePage() { return GetACP(); }

}  // namespace tarn
