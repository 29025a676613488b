// The facts the servers' encodings rest on, as Windows gives them: the servers' version and
// manifest resources, read from their files loaded as data (never run, nothing of theirs
// initialised), and the real build of Windows. Reached by ravelto's apply and through the
// panel's platform, so that both take the same facts.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/server_encodings.h"

namespace tarn {

// The facts of the bundle in appDir (ending in a backslash).
ServerFacts ReadServerFacts(const std::string& appDir);

// The file version in a program's version resource; nothing without one or when the file
// cannot be loaded as data.
std::optional<FileVersion> ProgramFileVersion(const std::string& exePath);
// Whether a program's manifest (resource 1) declares the UTF-8 active code page.
bool ProgramDeclaresUtf8CodePage(const std::string& exePath);
// The build number of the running Windows. RtlGetVersion tells it to every program, where
// GetVersionEx answers 6.2 to one whose manifest does not list Windows 10.
uint32_t WindowsBuildNumber();

}  // namespace tarn
