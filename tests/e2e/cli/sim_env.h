// The simulated board the end-to-end tests run the tools against.
#pragma once

#include "process.h"

namespace e2e {

// No arm7sim.ini is read; the RAM is the default 1 MiB at 0. The library's
// block read also loads the word below the block, so a read at address 0
// touches 0xFFFFFFFC: the board has a read-only region at the top of the
// address space there, as boards with a boot ROM or peripherals up there do,
// so that such a read is answered instead of aborting.
inline Env SimBoard() { return {{"ARM7SIM_INI", "/dev/null"}, {"ARM7SIM_ROM", "0xFFFFF000:0x1000"}}; }

}  // namespace e2e
