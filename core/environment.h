// The program's own environment, which the servers it starts inherit.
#pragma once
#include <optional>
#include <string>

namespace tarn {

// The variable's value; nothing when it is not set.
std::optional<std::string> EnvironmentVariable(const std::string& name);

}  // namespace tarn
