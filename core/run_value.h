// The data of the panel's value in the user's Run key. Windows runs it at a logon, where a
// substituted drive, a drive mapped in this session or the spelling that started the panel may
// be gone: the executable is named by its final path.
#pragma once
#include <string>

#include "core/platform.h"

namespace tarn {

// The quoted final path of the executable (a substituted drive, an 8.3 name or a junction
// followed, a mapped drive as its share); the path as spelt where the system gives none.
std::string RunValueCommand(Platform& platform, const std::string& exePath);

// Whether data starts exactly this executable: the text RunValueCommand gives (letter case of A
// to Z aside), or a quoted path whose final path is the executable's, as an earlier panel wrote
// it through the spelling that started it. Any argument behind the path makes it another
// command.
bool RunValueStartsExecutable(Platform& platform, const std::string& data,
                              const std::string& exePath);

}  // namespace tarn
