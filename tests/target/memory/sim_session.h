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

using simtest::CableInForce;
using simtest::ChainInForce;
using simtest::OnAdapter;

// Builds the board, opens the cable and attaches (byte order as the attach
// command would set it). Use with ASSERT_NO_FATAL_FAILURE.
inline void StartSession(sim::TargetConfig config = {}, bool bigEndian = false) {
    ResetLibrary();
    config.big_endian = bigEndian;
    simtest::RecreateBoard(config);
    ASSERT_EQ(engine::OpenSession(cable::kInterfaceLpt, 0, 0), 0);
    if (FastReadsInForce()) cable::SetReadProtocol(cable::kReadsFast);
    engine::SetByteOrder(bigEndian);
    ASSERT_EQ(engine::TargetAttach(), 0);
}

inline void AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property) {
    engine::MemRegion r{start, length, property, 0};
    ASSERT_EQ(engine::MemMapAdd(r), engine::MemMapAddResult::Added);
}

// Word accesses the target bus completed since the counters were reset.
inline std::uint64_t BusWords(sim::AccessKind kind) { return Board().Mem().Count(kind, sim::Mas::Word); }

}  // namespace memtest
