// The Linux port's state for tests (port_linux.cpp).
#pragma once

namespace platform::native {

// Every ppdev claim given back, every raw grant and the last fault
// forgotten, as at load.
void NativePortResetForTest();

}  // namespace platform::native
