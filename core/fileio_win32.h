// The Windows replacement of a file's contents, with the replace call as a parameter: Wine
// never fails ReplaceFileW halfway, so the tests hand in a call that does.
#pragma once
#include <windows.h>

#include <string>

#include "core/fileio.h"

namespace tarn {

// ReplaceFileW's signature.
using ReplaceFileWFn = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                     DWORD flags, LPVOID exclude, LPVOID reserved);

// ReplaceFileContents with replace in place of ReplaceFileW.
FileResult ReplaceFileContentsThrough(const std::string& path, const std::string& bytes,
                                      ReplaceFileWFn replace);

}  // namespace tarn
