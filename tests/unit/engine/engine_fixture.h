// Shared set-up of the engine's unit tests: the cable fixture's recording
// port with LPT1 opened and the TAP reset into Run-Test/Idle, the record
// empty; and the TAP's walk through what the engine then wrote.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "platform/record/record_port.h"
#include "tests/unit/cable/cable_fixture.h"

namespace engineunit {

using cabletest::kData;
using cabletest::kStatus;
using cabletest::TdoStatus;
using record::RecordPort;
using record::TapScan;
using record::TapState;

// The count low bits of value, bit 0 first, as they go onto the wire.
inline std::vector<int> Bits(unsigned long long value, int count) {
    std::vector<int> bits;
    for (int i = 0; i < count; ++i) bits.push_back(static_cast<int>((value >> i) & 1));
    return bits;
}

class EngineRecordTest : public cabletest::CableTest {
protected:
    void SetUp() override {
        CableTest::SetUp();
        engine::EngineResetForTest();
        ASSERT_NO_FATAL_FAILURE(SelectLpt1());
        cable::TapReset(true);
        RecordPort::ClearRecord();
    }
    void TearDown() override {
        engine::EngineResetForTest();
        CableTest::TearDown();
    }
};

// The TAP's walk through the record since the set-up, from Run-Test/Idle.
inline record::TapWalk Walk() {
    return RecordPort::Walk(RecordPort::TapEdges(RecordPort::Accesses(), kData, cabletest::kPins),
                            TapState::RunTestIdle);
}

}  // namespace engineunit
