// Text helpers shared by both programs. Texts are bytes in the ANSI code page.
#pragma once
#include <string>

namespace tarn {

// Every occurrence of pattern, found left to right, byte for byte; the search resumes behind
// the replaced occurrence. An empty pattern leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);

// Only A..Z are lowered; every other byte, Cyrillic included, stays as it is.
std::string LowerAscii(std::string text);

// Paths are equal when they are byte for byte equal after LowerAscii on both sides.
bool SamePath(const std::string& a, const std::string& b);

// The text up to and including the last backslash or drive colon; empty when there is none.
std::string ExtractFileDir(const std::string& path);

// The text behind the last backslash; the whole text when there is none.
std::string ExtractExeName(const std::string& path);

// A copy without the characters 0..32 at both ends.
std::string TrimControl(const std::string& text);

// Appends a full stop when the last character sorts after "." (the error box's rule).
std::string WithFullStop(const std::string& message);

}  // namespace tarn
