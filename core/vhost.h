// The folders of a new virtual host under the bundle's vhosts folder, and the texts of a
// failed folder creation.
#pragma once
#include <array>
#include <string>

namespace tarn {

// A name the wizard may turn into one folder inside vhosts. Path separators, a drive or stream
// colon and the relative names "." and ".." would put the folders somewhere else; a trailing
// blank or dot is dropped by Windows when the folder is made, so the host would get another
// name than its www inside. All of these are refused; everything else, leading blanks and the
// empty name included, is taken as typed.
bool IsAcceptableHostName(const std::string& name);

// The host's folder, its document root and its script folder, in the order they are created.
// appDir ends in a backslash.
std::array<std::string, 3> HostFolders(const std::string& appDir, const std::string& name);

// The text for a folder that could not be created, from the system error code; no full stop
// (the error box adds it).
std::string FolderErrorText(unsigned long code);

}  // namespace tarn
