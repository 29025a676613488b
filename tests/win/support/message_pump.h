// Running this thread's window messages inside a test, as a message loop would.
#pragma once
#include <windows.h>

#include <functional>

namespace tarn::test {

// Dispatches this thread's messages until condition holds or timeoutMs has passed; false on
// timeout.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs);

// Dispatches this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);

}  // namespace tarn::test
