// Target words in a byte buffer. Bytes read from or written to target memory
// are always in target address order; the core's data bus puts the most
// significant byte of a word at the lowest address on a big-endian target
// and the least significant one there on a little-endian target. These load
// a 16- or 32-bit word from such bytes, and store one into them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace base {

// The value of the `size` bytes at p (1, 2 or 4) as a load of that width sees it.
constexpr std::uint32_t LoadTarget(const std::uint8_t* p, std::size_t size, bool bigEndian) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < size; ++k) v |= std::uint32_t{p[k]} << (8 * (bigEndian ? size - 1 - k : k));
    return v;
}

// Stores the low `size` bytes of v at p (1, 2 or 4) as a store of that width would.
constexpr void StoreTarget(std::uint8_t* p, std::size_t size, std::uint32_t v, bool bigEndian) {
    for (std::size_t k = 0; k < size; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * (bigEndian ? size - 1 - k : k)));
}

constexpr std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) { return LoadTarget(p, 4, bigEndian); }
constexpr std::uint16_t Load16(const std::uint8_t* p, bool bigEndian) {
    return static_cast<std::uint16_t>(LoadTarget(p, 2, bigEndian));
}
constexpr void Store32(std::uint8_t* p, std::uint32_t v, bool bigEndian) { StoreTarget(p, 4, v, bigEndian); }
constexpr void Store16(std::uint8_t* p, std::uint16_t v, bool bigEndian) { StoreTarget(p, 2, v, bigEndian); }

// The library's records carry every field as a little-endian 32-bit value.
constexpr std::uint32_t LoadLe32(const std::uint8_t* p) { return Load32(p, false); }
constexpr void StoreLe32(std::uint8_t* p, std::uint32_t v) { Store32(p, v, false); }

}  // namespace base
