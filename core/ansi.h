// The system's ANSI code page, in which older files of the bundle are written (config.ini before
// it held anything beyond that code page, the settings of servers that read it). Natively the
// system is taken to be a Russian Windows: code page 1251.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// Bytes in the ANSI code page as UTF-8.
std::string Utf8FromAnsi(std::string_view ansi);

// UTF-8 text in the ANSI code page; nothing when a character has no form there (no best-fit
// stand-in is ever taken: a path written with one would name another folder).
std::optional<std::string> AnsiFromUtf8(std::string_view utf8);

// The number of the code page (1251, 1252, 65001 where Windows uses UTF-8 for it).
unsigned AnsiCodePage();

}  // namespace tarn
