// Paths deeper than MAX_PATH where Windows still takes no more than MAX_PATH: the program a
// process is created from and its working folder. Long names are taken there in their short
// (8.3) form, and read back in their long one.
#pragma once
#include <string>

namespace tarn {

// The path as it is when shorter than MAX_PATH; otherwise its short form when the volume keeps
// short names and that form is shorter than MAX_PATH, else the path as it is (the system's
// refusal then names the fault). A file keeps its own name: the process table knows a server
// by it.
std::wstring LaunchableFile(const std::wstring& path);
std::wstring LaunchableFolder(const std::wstring& folder);

// A path holding a short name ("LONGFO~1") in its long form; any other as it is.
std::string LongFormOf(const std::string& path);

}  // namespace tarn
