// How a data-bus word and its four host bytes relate: host bytes are always
// in target address order, so a little-endian target's word is read and
// stored least significant byte first, a big-endian target's most
// significant byte first.
#pragma once

#include <cstdint>

#include "base/byte_order.h"
#include "engine/session_state.h"
#include "engine/state.h"

namespace engine {

inline bool TargetIsBigEndian() { return g_bigEndian == 1; }

// The bus value of the four host bytes at p.
inline std::uint32_t BusWordFromBytes(const std::uint8_t* p) { return base::Load32(p, TargetIsBigEndian()); }

// Stores the bus value v as its four host bytes at p.
inline void BusWordToBytes(std::uint32_t v, std::uint8_t* p) { base::Store32(p, v, TargetIsBigEndian()); }

}  // namespace engine
