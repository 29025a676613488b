// The entries of one folder, for the few places that expand a name pattern themselves.
#pragma once
#include <string>
#include <vector>

namespace tarn {

// The names of a folder's entries (its path ending in a separator), a folder's with a final
// backslash, "." and ".." left out, in no particular order; empty when the folder cannot be
// read.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace tarn
