// Program status registers of the ARM7TDMI: processor modes and the CPSR /
// SPSR bit layout, read and written through explicit shifts and masks.
#pragma once

#include <cstdint>

#include "base/arm_modes.h"

namespace sim {

// M[4:0] of a PSR (the numbers: base/arm_modes.h).
enum class Mode : std::uint8_t {
    User = arm::kModeUsr,
    Fiq = arm::kModeFiq,
    Irq = arm::kModeIrq,
    Supervisor = arm::kModeSvc,
    Abort = arm::kModeAbt,
    Undefined = arm::kModeUnd,
    System = arm::kModeSys,
};

namespace psr {

constexpr std::uint32_t kN = arm::kPsrN;
constexpr std::uint32_t kZ = arm::kPsrZ;
constexpr std::uint32_t kC = arm::kPsrC;
constexpr std::uint32_t kV = arm::kPsrV;
constexpr std::uint32_t kI = arm::kPsrIrqMask;  // IRQ disable
constexpr std::uint32_t kF = arm::kPsrFiqMask;  // FIQ disable
constexpr std::uint32_t kT = arm::kPsrThumb;    // Thumb state
constexpr std::uint32_t kModeMask = arm::kPsrModeMask;
constexpr std::uint32_t kFlagsMask = 0xF0000000;

// MSR field masks: c = bits 7:0, x = 15:8, s = 23:16, f = 31:24.
constexpr std::uint32_t kFieldControl = 0x000000FF;
constexpr std::uint32_t kFieldExtension = 0x0000FF00;
constexpr std::uint32_t kFieldStatus = 0x00FF0000;
constexpr std::uint32_t kFieldFlags = 0xFF000000;

constexpr bool N(std::uint32_t p) { return (p & kN) != 0; }
constexpr bool Z(std::uint32_t p) { return (p & kZ) != 0; }
constexpr bool C(std::uint32_t p) { return (p & kC) != 0; }
constexpr bool V(std::uint32_t p) { return (p & kV) != 0; }
constexpr bool Thumb(std::uint32_t p) { return (p & kT) != 0; }
constexpr std::uint32_t ModeBits(std::uint32_t p) { return p & kModeMask; }

constexpr std::uint32_t WithBit(std::uint32_t p, std::uint32_t bit, bool on) { return on ? (p | bit) : (p & ~bit); }
constexpr std::uint32_t WithMode(std::uint32_t p, Mode m) { return (p & ~kModeMask) | static_cast<std::uint32_t>(m); }
constexpr std::uint32_t WithNzcv(std::uint32_t p, bool n, bool z, bool c, bool v) {
    return (p & ~kFlagsMask) | (n ? kN : 0) | (z ? kZ : 0) | (c ? kC : 0) | (v ? kV : 0);
}

// True for the seven mode encodings the core implements.
constexpr bool IsValidMode(std::uint32_t bits) { return arm::ModeName(bits) != nullptr; }

}  // namespace psr
}  // namespace sim
