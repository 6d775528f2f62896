// The raw grant of port access (Linux ioperm), as the native io half keeps
// it: the port instructions are used only on ports inside a granted range,
// since anywhere else they would fault the process.
#pragma once

#include <cstdint>

namespace platform::native {

// True when port lies in a range granted by ArrangePortAccess (always true
// on Windows, where the grant is the whole port space).
bool RawPortGranted(std::uint16_t port);

// Tests: every claim given back, every raw grant and the last fault
// forgotten, as at load.
void NativePortResetForTest();

}  // namespace platform::native
