// The data access an ARMv4T load or store made, worked out after it
// executed: a data watchpoint stops the ARM7TDMI once the accessing
// instruction has completed, so the registers are those after it (a base
// written back, a register loaded). The GDB bridge uses this to point GDB at
// the access (the PC rewound over it) and to tell an access of the watched
// bytes from one elsewhere in the wider block the unit compares.
#pragma once

#include <array>
#include <cstdint>

namespace tools {

struct DataAccess {
    bool loadStore = false;  // a load, store, block transfer or swap
    bool writesPc = false;   // it loaded the PC (or wrote back into it)
    bool known = false;      // address and size below are known (a base or offset it loaded is not)
    bool read = false, write = false;
    std::uint32_t address = 0;  // lowest byte accessed
    std::uint32_t size = 0;     // bytes from address
};

// `after` are r0..r15 after the instruction (r15 unused); `word` the ARM
// instruction, or the Thumb halfword in its low 16 bits.
DataAccess DecodeDataAccess(std::uint32_t word, bool thumb, const std::array<std::uint32_t, 16>& after);

}  // namespace tools
