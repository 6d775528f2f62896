// ARM words as the bytes a little-endian board holds them in, for tests
// that put programs and data straight into the simulated memory.
#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> LittleEndian(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

}  // namespace testsupport
