// What the cable layer itself needs to know of the target's TAP.
#pragma once

#include <cstdint>

namespace cable {

inline constexpr int kIrLength = 4;              // ARM7TDMI instruction register
inline constexpr std::uint32_t kIrIdcode = 0xE;  // IDCODE instruction (0b1110)
inline constexpr int kIdcodeBits = 32;           // the identification code register

// Low 12 bits of the identification code: the manufacturer field (bits
// 11:1) and the fixed 1 of bit 0, as the ARM7TDMI reports them.
inline constexpr std::uint32_t kIdMask = 0xFFF;
inline constexpr std::uint32_t kIdArm7tdmi = 0xF0F;

// Clocks with TMS high that reach Test-Logic-Reset from any TAP state
// (five suffice; eight leave margin for a TAP caught mid-transition).
inline constexpr int kResetClocks = 8;

}  // namespace cable
