// Shared set-up of the cable tests: the recording port in place of the
// parallel port, LPT1 at its default addresses.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cable/state.h"
#include "platform/record/record_port.h"

namespace cabletest {

using record::Access;
using record::RecordPort;

inline constexpr std::uint16_t kData = 0x378;
inline constexpr std::uint16_t kStatus = 0x379;
inline constexpr std::uint16_t kControl = 0x37A;

inline Access W(std::uint16_t port, std::uint8_t value) { return Access::Write(port, value); }
inline Access R(std::uint16_t port, std::uint8_t value) { return Access::Read(port, value); }
inline Access Sleep(int ms) { return Access::Sleep(ms); }

inline constexpr record::TapPins kPins = {cable::kLineTck, cable::kLineTms, cable::kLineTdi};

// The low count bits of value, bit 0 first (as a scan shifts them).
inline std::vector<int> Bits(std::uint64_t value, int count) {
    std::vector<int> bits;
    for (int i = 0; i < count; ++i) bits.push_back(static_cast<int>((value >> i) & 1));
    return bits;
}

inline std::vector<int> Cat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Status byte that shows a TDO bit on the inverted status line.
inline std::uint8_t TdoStatus(int tdo) { return tdo ? 0x00 : 0x80; }

class CableTest : public ::testing::Test {
protected:
    void SetUp() override {
        RecordPort::Reset();
        cable::CableResetForTest(true);
    }
    void TearDown() override {
        cable::CableResetForTest();
        RecordPort::Reset();
    }

    // LPT1 answers the probe and is selected; the record starts empty.
    void SelectLpt1() {
        RecordPort::EchoWrites(kData);
        ASSERT_EQ(cable::LptOpen(0), 0);
        ASSERT_EQ(cable::g_lptIndex, 0);
        RecordPort::ClearRecord();
    }

    static std::vector<record::TapEdge> Edges() { return RecordPort::TapEdges(RecordPort::Accesses(), kData, kPins); }
};

}  // namespace cabletest
