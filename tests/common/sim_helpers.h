// Helpers of the tests that run the library in this process against the
// simulated board: the board behind the port, recognisable bytes to move,
// and the board's memory looked at and filled directly.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/sim/sim_binding.h"

namespace simtest {

inline sim::Target& Board() { return platform::simbind::SimTarget(); }

// Tables that run once per cable kind and chain: with A7_TEST_CABLE=wiggler
// (arm-jtag, dlc5) the board answers as that cable, with
// A7_TEST_CHAIN=8:0x1234567f,arm (as lpt.ini writes it) its chain holds
// those devices; the lpt.ini beside the test program (the build writes it)
// tells the library's open the same.
inline sim::CableKind CableInForce() {
    const char* name = std::getenv("A7_TEST_CABLE");
    sim::CableKind kind = sim::CableKind::Adapter;
    if (name != nullptr) {
        EXPECT_TRUE(sim::ParseCableKind(name, &kind)) << name;
    }
    return kind;
}
inline sim::ChainLayout ChainInForce() {
    const char* text = std::getenv("A7_TEST_CHAIN");
    sim::ChainLayout chain;
    if (text != nullptr) {
        EXPECT_TRUE(sim::ParseChainText(text, &chain)) << text;
    }
    return chain;
}
// config with the cable and chain in force.
inline sim::TargetConfig InForce(sim::TargetConfig config = {}) {
    config.cable = CableInForce();
    config.chain = ChainInForce();
    return config;
}
// The adapter's own abilities (fast scans, sense lines) are tested where
// the adapter is the cable; a plain cable has neither.
inline bool OnAdapter() { return CableInForce() == sim::CableKind::Adapter; }
// The board, built afresh as configured and with the cable and chain in force.
inline void RecreateBoard(sim::TargetConfig config = {}) {
    platform::simbind::BindingConfig binding;
    binding.target = InForce(config);
    platform::simbind::RecreateSimTarget(binding);
}

// Bytes of a recognisable pseudo-random pattern for a seed, every byte
// below 0xF0 (never erased-flash 0xFF).
inline std::vector<std::uint8_t> Pattern(std::size_t n, unsigned seed) {
    constexpr std::uint32_t kSeedSpread = 0x9E3779B9u;  // golden-ratio constant
    constexpr std::uint32_t kLcgMultiplier = 1664525u;
    constexpr std::uint32_t kLcgIncrement = 1013904223u;
    constexpr std::uint32_t kByteRange = 0xF0;  // keeps every byte below 0xF0
    std::vector<std::uint8_t> v(n);
    std::uint32_t x = kSeedSpread * (seed + 1);
    for (std::size_t i = 0; i < n; ++i) {
        x = x * kLcgMultiplier + kLcgIncrement;
        v[i] = static_cast<std::uint8_t>((x >> 24) % kByteRange);
    }
    return v;
}

// The board's memory at address, read without a bus cycle.
inline std::vector<std::uint8_t> Peek(std::uint32_t address, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    EXPECT_TRUE(Board().Mem().PeekBytes(address, v));
    return v;
}

// Fills the board's memory at address without a bus cycle.
inline void Poke(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    ASSERT_TRUE(Board().Mem().PokeBytes(address, bytes));
}

}  // namespace simtest
