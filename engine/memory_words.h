// How a data-bus word and its four host bytes relate: host bytes are always
// in target address order, so a little-endian target's word is read and
// stored least significant byte first, a big-endian target's most
// significant byte first.
#pragma once

#include <cstdint>

#include "engine/session_state.h"
#include "engine/state.h"

namespace engine {

inline bool TargetIsBigEndian() { return g_bigEndian == 1; }

// The bus value of the four host bytes at p.
inline std::uint32_t BusWordFromBytes(const std::uint8_t* p) {
    if (TargetIsBigEndian())
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

// Stores the bus value v as its four host bytes at p.
inline void BusWordToBytes(std::uint32_t v, std::uint8_t* p) {
    for (int k = 0; k < 4; ++k) {
        const int shift = TargetIsBigEndian() ? 24 - 8 * k : 8 * k;
        p[k] = static_cast<std::uint8_t>(v >> shift);
    }
}

}  // namespace engine
