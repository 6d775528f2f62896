// One EmbeddedICE watchpoint unit: value/mask pairs for address, data and
// control, compared against every memory cycle the core makes at system
// speed. A mask bit of 1 takes that bit out of the comparison.
#pragma once

#include <cstdint>

#include "sim/cpu/bus.h"

namespace sim {

// Control value/mask bits (the control value register has ENABLE on top).
inline constexpr std::uint32_t kWpCtrlNrw = 1u << 0;
inline constexpr std::uint32_t kWpCtrlMasShift = 1;
inline constexpr std::uint32_t kWpCtrlNopc = 1u << 3;
inline constexpr std::uint32_t kWpCtrlNtrans = 1u << 4;
inline constexpr std::uint32_t kWpCtrlExtern = 1u << 5;
inline constexpr std::uint32_t kWpCtrlChain = 1u << 6;
inline constexpr std::uint32_t kWpCtrlRange = 1u << 7;
inline constexpr std::uint32_t kWpCtrlEnable = 1u << 8;  // value only; cannot be masked
inline constexpr std::uint32_t kWpCtrlValueBits = 0x1FF;
inline constexpr std::uint32_t kWpCtrlMaskBits = 0xFF;

struct WatchpointRegs {
    std::uint32_t address = 0;
    std::uint32_t address_mask = 0;
    std::uint32_t data = 0;
    std::uint32_t data_mask = 0;
    std::uint32_t control = 0;       // 9 bits
    std::uint32_t control_mask = 0;  // 8 bits
};

// What one unit saw of a cycle.
struct WatchpointResult {
    bool address_match = false;  // the address comparator alone (RANGE output)
    bool control_match = false;
    bool data_match = false;
    bool fired = false;          // all three and ENABLE
};

// The control inputs of a unit for one bus cycle, in control-register bit
// order. chain and range come from the other unit.
inline std::uint32_t WatchpointControlInputs(const BusCycle& cycle, bool chain, bool range,
                                             bool external) {
    std::uint32_t in = static_cast<std::uint32_t>(cycle.mas) << kWpCtrlMasShift;
    if (cycle.type == CycleType::Write) in |= kWpCtrlNrw;
    if (cycle.type != CycleType::Fetch) in |= kWpCtrlNopc;
    if (cycle.privileged) in |= kWpCtrlNtrans;
    if (external) in |= kWpCtrlExtern;
    if (chain) in |= kWpCtrlChain;
    if (range) in |= kWpCtrlRange;
    return in;
}

// The halfword lane a Thumb fetch takes from the 32-bit bus: address bit 1
// picks it, and BIGEND swaps which end of the word that is.
inline std::uint32_t ThumbFetchLanes(std::uint32_t address, bool big_endian) {
    const bool upper_address = (address & 2) != 0;
    return upper_address != big_endian ? 0xFFFF0000u : 0x0000FFFFu;
}

// Compares one cycle. big_endian selects which halfword of the data bus a
// Thumb fetch uses; only that halfword takes part in the data comparison.
inline WatchpointResult EvaluateWatchpoint(const WatchpointRegs& regs, const BusCycle& cycle,
                                           std::uint32_t control_inputs, bool big_endian) {
    WatchpointResult r;
    r.address_match = ((cycle.address ^ regs.address) & ~regs.address_mask) == 0;
    std::uint32_t lanes = 0xFFFFFFFF;
    if (cycle.type == CycleType::Fetch && cycle.thumb) lanes = ThumbFetchLanes(cycle.address, big_endian);
    r.data_match = ((cycle.data ^ regs.data) & ~regs.data_mask & lanes) == 0;
    r.control_match =
        ((control_inputs ^ regs.control) & ~regs.control_mask & kWpCtrlMaskBits) == 0;
    r.fired = (regs.control & kWpCtrlEnable) != 0 && r.address_match && r.data_match &&
              r.control_match;
    return r;
}

}  // namespace sim
