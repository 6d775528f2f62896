// The ARM7TDMI's program status register: the mode field M[4:0], the flags, the
// interrupt masks, the Thumb bit, and the seven modes the core has (ARM Architecture Reference Manual,
// "The program status registers"). Every other M[4:0] value is reserved.
#pragma once

#include <cstdint>

namespace arm {

// Condition flags, interrupt masks, state and mode.
constexpr std::uint32_t kPsrN = 1u << 31;
constexpr std::uint32_t kPsrZ = 1u << 30;
constexpr std::uint32_t kPsrC = 1u << 29;
constexpr std::uint32_t kPsrV = 1u << 28;
constexpr std::uint32_t kPsrIrqMask = 1u << 7;  // I bit
constexpr std::uint32_t kPsrFiqMask = 1u << 6;  // F bit
constexpr std::uint32_t kPsrThumb = 1u << 5;    // T bit
constexpr std::uint32_t kPsrModeMask = 0x1F;

constexpr std::uint32_t kModeUsr = 0x10;
constexpr std::uint32_t kModeFiq = 0x11;
constexpr std::uint32_t kModeIrq = 0x12;
constexpr std::uint32_t kModeSvc = 0x13;
constexpr std::uint32_t kModeAbt = 0x17;
constexpr std::uint32_t kModeUnd = 0x1B;
constexpr std::uint32_t kModeSys = 0x1F;

// The mode of a PSR value.
constexpr std::uint32_t ModeOf(std::uint32_t psr) { return psr & kPsrModeMask; }

// The mode's short name ("usr", "fiq", "irq", "svc", "abt", "und", "sys"),
// which is also the suffix of its banked registers; nullptr for a reserved
// mode number.
constexpr const char* ModeName(std::uint32_t mode) {
    switch (mode) {
        case kModeUsr: return "usr";
        case kModeFiq: return "fiq";
        case kModeIrq: return "irq";
        case kModeSvc: return "svc";
        case kModeAbt: return "abt";
        case kModeUnd: return "und";
        case kModeSys: return "sys";
        default: return nullptr;
    }
}

}  // namespace arm
