// The apply's facts as Windows gives them: the servers' version and manifest resources, read
// from their files loaded as data (never run, nothing of theirs initialised), the real build of
// Windows, and short names.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "configurator/ravelto_logic.h"

namespace tarn {

class WindowsApplySystem : public ApplySystem {
 public:
  ServerFacts FactsOf(const std::string& appDir) const override;
  std::string ShortPathOf(const std::string& path) const override;
};

// The file version in a program's version resource; nothing without one or when the file
// cannot be loaded as data.
std::optional<FileVersion> ProgramFileVersion(const std::string& exePath);
// Whether a program's manifest (resource 1) declares the UTF-8 active code page.
bool ProgramDeclaresUtf8CodePage(const std::string& exePath);
// The build number of the running Windows. RtlGetVersion tells it to every program, where
// GetVersionEx answers 6.2 to one whose manifest does not list Windows 10.
uint32_t WindowsBuildNumber();

}  // namespace tarn
