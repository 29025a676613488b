// The apply's one view of the system: Windows in the program (apply_system_win32.h), a fake in
// the tests.
#pragma once
#include <string>

#include "configurator/server_encodings.h"

namespace tarn {

// What the apply learns from the system.
class ApplySystem {
 public:
  virtual ~ApplySystem() = default;
  // The facts of the bundle in appDir (ending in a backslash).
  virtual ServerFacts FactsOf(const std::string& appDir) const = 0;
  // The short (8.3) form of an existing path, as the system gives it; empty when it has none.
  virtual std::string ShortPathOf(const std::string& path) const = 0;
};

}  // namespace tarn
