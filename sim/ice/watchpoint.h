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
    bool operator==(const WatchpointRegs&) const = default;
};

// The control inputs of a unit for one bus cycle, in control-register bit
// order, without CHAIN and RANGE (those come from the other unit).
inline std::uint32_t WatchpointControlInputs(const BusCycle& cycle, bool external) {
    std::uint32_t in = static_cast<std::uint32_t>(cycle.mas) << kWpCtrlMasShift;
    if (cycle.type == CycleType::Write) in |= kWpCtrlNrw;
    if (cycle.type != CycleType::Fetch) in |= kWpCtrlNopc;
    if (cycle.privileged) in |= kWpCtrlNtrans;
    if (external) in |= kWpCtrlExtern;
    return in;
}

// The halfword lane a Thumb fetch takes from the 32-bit bus: address bit 1
// picks it, and BIGEND swaps which end of the word that is.
inline std::uint32_t ThumbFetchLanes(std::uint32_t address, bool big_endian) {
    const bool upper_address = (address & 2) != 0;
    return upper_address != big_endian ? 0xFFFF0000u : 0x0000FFFFu;
}

// The data-bus bits a cycle drives: on a Thumb fetch only the halfword the
// core takes, otherwise all 32.
inline std::uint32_t DataBusLanes(const BusCycle& cycle, bool big_endian) {
    if (cycle.type == CycleType::Fetch && cycle.thumb) return ThumbFetchLanes(cycle.address, big_endian);
    return 0xFFFFFFFFu;
}

// One unit's comparators as its registers set them up: for each field the
// bits that take part (mask bit 0) and the value they must show. Rebuilt
// whenever a register of the unit is written, so a bus cycle costs only
// the comparisons.
struct WatchpointComparator {
    std::uint32_t address_care;
    std::uint32_t address_value;
    std::uint32_t data_care;
    std::uint32_t data_value;
    std::uint32_t control_care;
    std::uint32_t control_value;
    bool enabled;

    constexpr explicit WatchpointComparator(const WatchpointRegs& r)
        : address_care(~r.address_mask),
          address_value(r.address & ~r.address_mask),
          data_care(~r.data_mask),
          data_value(r.data & ~r.data_mask),
          control_care(~r.control_mask & kWpCtrlMaskBits),
          control_value(r.control & ~r.control_mask & kWpCtrlMaskBits),
          enabled((r.control & kWpCtrlEnable) != 0) {}

    // The address comparator alone: the RANGE output of unit 1.
    bool AddressMatches(std::uint32_t address) const { return (address & address_care) == address_value; }
    bool ControlMatches(std::uint32_t inputs) const { return (inputs & control_care) == control_value; }
    bool DataMatches(std::uint32_t data, std::uint32_t lanes) const {
        return ((data ^ data_value) & data_care & lanes) == 0;
    }
};

}  // namespace sim
