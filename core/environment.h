// The program's own environment, which the servers it starts inherit.
#pragma once
#include <optional>
#include <string>

namespace tarn {

// The variable's value; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

// The local time now as the logs write it: "2026-01-31 23:59:59".
std::string LocalTimeText();

}  // namespace tarn
