/*
 * Small text helpers for paths, settings and messages. Case is folded through LowerAsciiChar
 * alone, and the trimming functions share one loop, differing just in which characters they drop.
 * Those that return a string_view point into the caller's text, which must outlive the result.
 */
#include "core/text.h"

namespace tarn {

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement) {
  // An empty pattern would match without moving from forward, and the loop would never end.
  if (pattern.empty()) return text;
  std::string out;
  out.reserve(text.size());
  std::string::size_type from = 0;
  for (;;) {
    const auto at = text.find(pattern, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += replacement;
    // Matches don't overlap and replacements aren't searched again: "aa" to "b" turns "aaa" into
    // "ba".
    from = at + pattern.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

std::string LowerAscii(std::string text) {
  for (char& c : text) c = LowerAsciiChar(c);
  return text;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAsciiChar(a[i]) != LowerAsciiChar(b[i])) return false;
  return true;
}

bool SamePath(std::string_view a, std::string_view b) { return EqualNoCase(a, b); }

std::string ExtractFileDir(const std::string& path) {
  // The separator is kept: "C:x" gives "C:", and a bare name gives an empty string.
  const auto at = path.find_last_of("\\:");
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string ExtractExeName(const std::string& path) {
  const auto at = path.find_last_of('\\');
  return at == std::string::npos ? path : path.substr(at + 1);
}

namespace {

template <typename Drop>
std::string_view TrimWhere(std::string_view text, Drop drop) {
  while (!text.empty() && drop(text.front())) text.remove_prefix(1);
  while (!text.empty() && drop(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string_view TrimControl(std::string_view text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 letters
  // would be trimmed.
  return TrimWhere(text, [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view TrimBlanks(std::string_view text) { return TrimWhere(text, IsBlank); }

std::string_view TrimBlanksAndLineBreaks(std::string_view text) {
  return TrimWhere(text, [](char c) { return IsBlank(c) || IsLineBreak(c); });
}

bool EndsInNoCase(std::string_view name, std::string_view suffix) {
  // The strict comparison keeps the subtraction from wrapping and refuses a name that is nothing
  // but the suffix, such as ".exe".
  return name.size() > suffix.size() && SamePath(name.substr(name.size() - suffix.size()), suffix);
}

std::string WithFullStop(const std::string& message) {
  // Letters, digits and UTF-8 bytes lie above '.' and get a stop; '.', '!' and ')' do not.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

}  // namespace tarn
