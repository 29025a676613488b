// Text helpers shared by both programs. Texts are UTF-8; the helpers work on its bytes, which
// is right for UTF-8: no byte of a multi-byte character is an ASCII one.
#pragma once
#include <string>
#include <string_view>

namespace tarn {

// Every occurrence of pattern, found left to right, byte for byte; the search resumes behind
// the replaced occurrence. An empty pattern leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);

// Only A..Z are lowered; every other byte, any character beyond ASCII included, stays as it is.
std::string LowerAscii(std::string text);

// A..Z lowered, every other byte as it is.
inline char LowerAsciiChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The one case-insensitive comparison: equal after LowerAsciiChar on every byte. The names of
// Apache's directives and sections, MySQL's options and groups, and paths compare so.
bool EqualNoCase(std::string_view a, std::string_view b);

// Paths are equal when they are byte for byte equal after LowerAscii on both sides. Profile
// files name their sections and keys by the same rule.
bool SamePath(std::string_view a, std::string_view b);

// The text up to and including the last backslash or drive colon; empty when there is none.
std::string ExtractFileDir(const std::string& path);

// The text behind the last backslash; the whole text when there is none.
std::string ExtractExeName(const std::string& path);

// The text without the characters 0..32 at both ends (a view into the same bytes).
std::string_view TrimControl(std::string_view text);

// Blanks are space and tab, nothing else: a line break (CR or LF) is no blank, and a caller
// that drops line breaks as well says so.
bool IsBlank(char c);
bool IsLineBreak(char c);  // CR or LF

// The text without blanks at both ends (a view into the same bytes).
std::string_view TrimBlanks(std::string_view text);

// The text without blanks and line breaks, in any mix, at both ends: for lines cut at LF
// alone, which may keep their CR.
std::string_view TrimBlanksAndLineBreaks(std::string_view text);

// Whether name is longer than suffix and ends in it, letters A..Z folded: a name that is the
// suffix alone (".log") does not count.
bool EndsInNoCase(std::string_view name, std::string_view suffix);

// Appends a full stop when the last character sorts after "." (the error box's rule).
std::string WithFullStop(const std::string& message);

}  // namespace tarn
