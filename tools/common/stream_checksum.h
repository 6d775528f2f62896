// One step of the checksum the target routines answer a stream with
// (firmware/routines/dcc_loader.S, firmware/flash/*.S): the sum so far
// rotated left by one, plus the next unit. The routines do it in one
// instruction (add rD, rUnit, rSum, ror #31), so the host must match it bit
// for bit to tell a block taken from a block lost.
#pragma once

#include <cstdint>

namespace tools {

constexpr std::uint32_t StreamChecksumStep(std::uint32_t sum, std::uint32_t unit) {
    return ((sum << 1) | (sum >> 31)) + unit;
}

}  // namespace tools
