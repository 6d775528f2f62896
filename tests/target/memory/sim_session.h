// A fresh library and a fresh simulated board for one test: the interface
// opened on LPT1 (where the simulated adapter sits) and the target attached,
// as the host's open and attach commands leave it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "engine/memory_map.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/sim_helpers.h"
#include "tests/common/library_reset.h"

namespace memtest {

using simtest::Board;
using simtest::Pattern;
using simtest::Peek;
using simtest::Poke;

inline void ResetLibrary() { testsupport::ResetEngineAndCableForTest(); }

// The whole table runs once per read protocol: with A7_TEST_READS=fast in
// the environment every session reads by the fast protocol, and every
// expectation stays the same.
inline bool FastReadsInForce() {
    const char* reads = std::getenv("A7_TEST_READS");
    return reads != nullptr && std::string(reads) == "fast";
}

// The whole table runs once per cable kind too: with A7_TEST_CABLE=wiggler
// (arm-jtag, dlc5) the board answers as that cable, and the lpt.ini beside
// the test program (the build writes it) names the same cable to the
// library's open.
inline sim::CableKind CableInForce() {
    const char* name = std::getenv("A7_TEST_CABLE");
    sim::CableKind kind = sim::CableKind::Adapter;
    if (name != nullptr) EXPECT_TRUE(sim::ParseCableKind(name, &kind)) << name;
    return kind;
}

// And once per chain: with A7_TEST_CHAIN=8:0x1234567f,arm (as lpt.ini
// writes it) the board's chain holds those devices, and the lpt.ini beside
// the test program describes the same chain to the library.
inline sim::ChainSpec ChainInForce() {
    const char* text = std::getenv("A7_TEST_CHAIN");
    sim::ChainSpec chain;
    if (text != nullptr) EXPECT_TRUE(sim::ParseChainSpec(text, &chain)) << text;
    return chain;
}

// The adapter's own abilities (fast scans, sense lines) are tested where
// the adapter is the cable; a plain cable has neither.
inline bool OnAdapter() { return CableInForce() == sim::CableKind::Adapter; }

// Builds the board, opens the cable and attaches (byte order as the attach
// command would set it). Use with ASSERT_NO_FATAL_FAILURE.
inline void StartSession(sim::TargetConfig config = {}, bool bigEndian = false) {
    ResetLibrary();
    config.big_endian = bigEndian;
    config.cable = CableInForce();
    config.chain = ChainInForce();
    platform::simbind::BindingConfig binding;
    binding.target = config;
    platform::simbind::RecreateSimTarget(binding);
    ASSERT_EQ(cable::OpenInterface(cable::kInterfaceLpt, 0, 0), 0);
    if (FastReadsInForce()) cable::SetReadProtocol(cable::kReadsFast);
    engine::SetSessionState(engine::SESSION_OPENING);
    engine::SetSessionState(engine::SESSION_SYSDOWN);
    engine::g_bigEndian = bigEndian ? 1 : 0;
    ASSERT_EQ(engine::TargetAttach(), 0);
}

inline void AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property) {
    engine::MemRegion r{start, length, property, 0};
    ASSERT_EQ(engine::MemMapAdd(r), engine::MemMapAddResult::Added);
}

// Word accesses the target bus completed since the counters were reset.
inline std::uint64_t BusWords(sim::AccessKind kind) { return Board().Mem().Count(kind, sim::Mas::Word); }

}  // namespace memtest
