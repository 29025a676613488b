// Functions of system DLLs bound by name at run time: for functions that some supported
// Windows versions lack, and for DLLs whose functions the programs must not import.
#pragma once
#include <windows.h>

#include "core/unique_resource.h"
#include "core/wide_win32.h"

namespace tarn {

// The exported function called name as the type it is declared as; null when module is null or
// lacks it.
template <typename Function>
Function BoundFunction(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

// A DLL of the system, loaded from the system folder only, never from the program's folder or
// the current one, where a planted copy could lie. Loaded once, when this object is made, and
// held while it lives: the functions bound from it stay valid as long.
class SystemLibrary {
 public:
  explicit SystemLibrary(const char* name);

  // Whether the DLL was loaded.
  explicit operator bool() const { return static_cast<bool>(module_); }
  // Null where the DLL or the function is missing.
  template <typename Function>
  Function Bind(const char* name) const {
    return BoundFunction<Function>(module_.Get(), name);
  }

 private:
  UniqueResource<HMODULE, &FreeLibrary> module_;
};

// A function of a system DLL that the program imports, and that is therefore loaded for the
// whole run (kernel32, user32, comctl32): looked up without loading anything, where no object
// could own a SystemLibrary. Null where this Windows lacks the function.
template <typename Function>
Function LoadedSystemFunction(const char* dll, const char* name) {
  return BoundFunction<Function>(GetModuleHandleW(Wide(dll).c_str()), name);
}

}  // namespace tarn
