/*
 * Builds the quoted Run command and recognises a stored one: the texts are compared first, and
 * only if they differ is the stored path resolved to its final form and compared again.
 */
#include "core/run_value.h"

#include <optional>

#include "core/servers.h"
#include "core/text.h"

namespace tarn {

namespace {

std::optional<std::string> FinalPath(Platform& platform, const std::string& path) {
  const std::optional<std::string> final = platform.FinalPathName(path);
  if (!final) return std::nullopt;
  return DosPathOfFinalName(*final);
}

}  // namespace

std::string RunValueCommand(Platform& platform, const std::string& exePath) {
  return "\"" + FinalPath(platform, exePath).value_or(exePath) + "\"";
}

bool RunValueStartsExecutable(Platform& platform, const std::string& data,
                              const std::string& exePath) {
  const std::string command = RunValueCommand(platform, exePath);
  // The text alone settles the usual case: no file is opened, no drive woken.
  if (SamePath(data, command)) return true;
  // Two quotes alone, or a single one, hold no path to resolve.
  if (data.size() < 3 || data.front() != '"' || data.back() != '"') return false;
  const std::string path = data.substr(1, data.size() - 2);
  // Data such as "a.exe" "b" also begins and ends with a quote, but carries an argument.
  if (path.find('"') != std::string::npos) return false;
  const std::optional<std::string> final = FinalPath(platform, path);
  return final && SamePath("\"" + *final + "\"", command);
}

}  // namespace tarn
