// The entries of one folder, for the few places that expand a name pattern themselves.
#pragma once
#include <string>
#include <vector>

namespace tarn {

struct FolderEntry {
  std::string name;
  bool isFolder = false;
};

// The entries of a folder (its path ending in a separator), "." and ".." left out, in no
// particular order; empty when the folder cannot be read.
std::vector<FolderEntry> FolderEntries(const std::string& folder);

}  // namespace tarn
