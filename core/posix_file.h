// What the native (POSIX) file code shares (internal to core): the callers' Windows paths made
// native, and owners of descriptors and directory streams.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <string>

#include "core/unique_resource.h"

namespace tarn {

// The callers build Windows paths (AppDir + "php\\php.ini"); natively a backslash is taken as a
// folder separator so that the same logic and tests run here and under Wine.
inline std::string NativePath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// Any negative descriptor means none (open() and mkostemp() give -1).
struct NoDescriptor {
  static constexpr int None() { return -1; }
  static constexpr bool IsNone(int fd) { return fd < 0; }
};

using UniqueFd = UniqueResource<int, &::close, NoDescriptor>;
using UniqueDir = UniqueResource<DIR*, &::closedir>;

}  // namespace tarn
