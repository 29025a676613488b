// The failed FileResult of a system error code, as the Win32 and the POSIX file code report
// one (internal to core's file code).
#pragma once
#include <cstdint>

#include "core/fileio.h"

namespace tarn {

// errorCode: GetLastError() on Windows, errno natively.
inline FileResult Failure(uint32_t errorCode) {
  FileResult r;
  r.ok = false;
  r.errorCode = errorCode;
  r.message = SystemErrorText(errorCode);
  return r;
}

}  // namespace tarn
