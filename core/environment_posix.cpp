/*
 * Answers from the C library's environment and clock, in local time.
 */
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/environment.h"

namespace tarn {

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // Only an unset variable gives nothing; one set to empty text returns an empty string.
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace tarn
