// Program status registers of the ARM7TDMI: processor modes and the CPSR /
// SPSR bit layout, read and written through explicit shifts and masks.
#pragma once

#include <cstdint>

namespace sim {

// M[4:0] of a PSR.
enum class Mode : std::uint8_t {
    User = 0x10,
    Fiq = 0x11,
    Irq = 0x12,
    Supervisor = 0x13,
    Abort = 0x17,
    Undefined = 0x1B,
    System = 0x1F,
};

namespace psr {

constexpr std::uint32_t kN = 1u << 31;
constexpr std::uint32_t kZ = 1u << 30;
constexpr std::uint32_t kC = 1u << 29;
constexpr std::uint32_t kV = 1u << 28;
constexpr std::uint32_t kI = 1u << 7;  // IRQ disable
constexpr std::uint32_t kF = 1u << 6;  // FIQ disable
constexpr std::uint32_t kT = 1u << 5;  // Thumb state
constexpr std::uint32_t kModeMask = 0x1F;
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
constexpr bool IsValidMode(std::uint32_t bits) {
    switch (bits) {
        case 0x10:
        case 0x11:
        case 0x12:
        case 0x13:
        case 0x17:
        case 0x1B:
        case 0x1F: return true;
        default: return false;
    }
}

}  // namespace psr
}  // namespace sim
