// Owners of kernel handles: closed exactly once, when the holder goes.
#pragma once
#include <windows.h>

#include "core/unique_resource.h"

namespace tarn {

// Both null and INVALID_HANDLE_VALUE mean none: the API uses either, by function.
struct NoHandle {
  static HANDLE None() { return nullptr; }
  static bool IsNone(HANDLE handle) { return handle == nullptr || handle == INVALID_HANDLE_VALUE; }
};

using UniqueHandle = UniqueResource<HANDLE, &CloseHandle, NoHandle>;

// A directory search of FindFirstFileW, ended with FindClose.
using FindHandle = UniqueResource<HANDLE, &FindClose, NoHandle>;

}  // namespace tarn
