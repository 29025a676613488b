// "Запускать при входе в Windows": a value of the user's Run key, "Tarnwick " and the hash of
// the folder that the panel's instance name carries (TfMain::InstanceFolder), so that two bundles on one machine each
// keep their own; its data is the quoted final path of the executable (core/run_value.h). Only
// the user's own key is touched: no administrator rights are needed.
#pragma once
#include <string>

namespace panel {

enum class RunValue {
  // Whether the bundle's value is there and starts this executable, by whatever path: a value
  // left by the bundle in another folder does not count.
  NamesThisExe,
  Write,   // as this executable's final path, quoted
  Remove,
};

// Reads, writes or removes the bundle's value; for Write and Remove, false when the system
// refused.
bool StartWithWindows(const std::string& instanceFolder, RunValue what);

}  // namespace panel
