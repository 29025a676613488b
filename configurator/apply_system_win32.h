// The apply's view of the system as Windows gives it: the servers' facts as core reads them for
// the panel too (core/server_facts_win32.h), and short names.
#pragma once
#include <string>

#include "configurator/ravelto_logic.h"

namespace tarn {

class WindowsApplySystem : public ApplySystem {
 public:
  ServerFacts FactsOf(const std::string& appDir) const override;
  std::string ShortPathOf(const std::string& path) const override;
};

}  // namespace tarn
