// Where the core goes after the current instruction: the single-step of the
// GDB bridge puts the hardware breakpoint there, and the SWI catch of
// semihosting steps a program's own SWI vector instruction with it.
//
// The ARM7TDMI has no single-step of its own, so the next program counter is
// decoded from the instruction, the registers and the flags (ARMv4T, ARM and
// Thumb): branches, BX, loads into the PC, multiple loads that include the
// PC, data processing into the PC (with the full barrel shifter), and the
// SWI and undefined-instruction vectors.
#pragma once

#include <array>
#include <cstdint>

#include "base/arm_modes.h"

namespace tools {

struct CpuState {
    std::array<std::uint32_t, 16> r{};  // r[15] is the address of the current instruction
    std::uint32_t cpsr = 0;
};

// Target memory and the saved PSR as the decoder needs them. Values are
// words and halfwords in the target's byte order.
class CpuReader {
public:
    virtual ~CpuReader() = default;
    virtual bool Read32(std::uint32_t address, std::uint32_t* value) = 0;
    virtual bool Read16(std::uint32_t address, std::uint16_t* value) = 0;
    virtual bool Spsr(std::uint32_t* value) = 0;
};

struct NextPc {
    std::uint32_t address = 0;
    bool thumb = false;
};

// False when a needed memory word or the SPSR could not be read.
bool ComputeNextPc(const CpuState& cpu, CpuReader& reader, NextPc* next);

}  // namespace tools
