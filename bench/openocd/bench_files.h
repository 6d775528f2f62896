// What the OpenOCD benchmarks share besides the server: the image they
// transfer (pseudo-random, so no run of equal words flatters either side)
// and their scratch files, named by process so that runs do not collide.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchocd {

inline std::vector<std::uint8_t> PatternImage(std::uint32_t bytes) {
    std::vector<std::uint8_t> v(bytes);
    std::uint32_t x = 12345;
    for (auto& b : v) b = static_cast<std::uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
    return v;
}

inline std::string TempFile(const std::string& name) {
    return "/tmp/a7bench-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace benchocd
