// Scan chain and EmbeddedICE accesses as the TAP sees them on the port.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine_fixture.h"

namespace engineunit {
namespace {

std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A scan that passed through Update, with no edge in Run-Test/Idle after it.
TapScan Updated(bool ir, std::vector<int> tdi) { return TapScan{ir, std::move(tdi), true, 0}; }

class ScanChainTest : public EngineRecordTest {
protected:
    // SCAN_N and the 4-bit chain number, both ending in Update.
    static std::vector<TapScan> SelectChain(int chain) {
        return {Updated(true, Bits(engine::kJtagScanN, 4)), Updated(false, Bits(chain, 4))};
    }
};

TEST_F(ScanChainTest, SetIceRegShiftsValueThenRegisterThenWriteBit) {
    engine::SetICEReg(engine::ARMICE_WP0_CTRL, 0xF0);

    std::vector<TapScan> expected = SelectChain(2);
    expected.push_back(Updated(true, Bits(engine::kJtagIntest, 4)));
    // 0xF0 least significant bit first, then register 12 (0, 0, 1, 1, 0), then write.
    expected.push_back(Updated(false, Concat(Bits(0xF0, 32), {0, 0, 1, 1, 0, 1})));
    const record::TapWalk walk = Walk();
    EXPECT_EQ(walk.scans, expected);
    EXPECT_EQ(walk.end, TapState::UpdateDr) << "a chain 2 access does not pass Run-Test/Idle";
}

TEST_F(ScanChainTest, GetIceRegSendsAddressThenShiftsOutTheRegister) {
    // Capture of the second data scan: the register's bits, data bit 0 first.
    constexpr std::uint32_t kValue = 0x8000000D;
    // One status read per clock before the 32 captured bits: SCAN_N (4 moves,
    // 4 bits, 1 move), the chain number (3, 4, 1), INTEST (4, 4, 1), the
    // address (3, 6, 1), then 3 moves into Shift-DR.
    const int readsBefore = RecordPort::ReadCount(kStatus) + 9 + 8 + 9 + 10 + 3;
    RecordPort::Rule(kStatus, [readsBefore](int i) {
        const int bit = i - readsBefore;
        return TdoStatus(bit >= 0 && bit < 32 ? (kValue >> bit) & 1 : 0);
    });

    EXPECT_EQ(engine::GetICEReg(engine::ARMICE_DEBUG_ST), kValue);

    std::vector<TapScan> expected = SelectChain(2);
    expected.push_back(Updated(true, Bits(engine::kJtagIntest, 4)));
    expected.push_back(Updated(false, {1, 0, 0, 0, 0, 0}));
    expected.push_back(Updated(false, Bits(0, 32)));
    const record::TapWalk walk = Walk();
    EXPECT_EQ(walk.scans, expected);
    EXPECT_EQ(walk.end, TapState::UpdateDr) << "a chain 2 access does not pass Run-Test/Idle";
}

TEST_F(ScanChainTest, GetIceRegWithTapParkedAnswersAllOnesAndLeavesThePortAlone) {
    cable::TapReset(false);
    RecordPort::ClearRecord();

    EXPECT_EQ(engine::GetICEReg(engine::ARMICE_DEBUG_ST), 0xFFFFFFFFu);
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
}

TEST_F(ScanChainTest, ScanChain1PutsBreakptFirstThenBit31Down) {
    // TDO order c0 (BREAKPT) then data bus bit 31 .. 0.
    constexpr std::uint32_t kBus = 0x12345678;
    // Three moves into Shift-DR come before the captured bits.
    const int readsBefore = RecordPort::ReadCount(kStatus) + 3;
    RecordPort::Rule(kStatus, [readsBefore](int i) {
        const int c = i - readsBefore;
        if (c == 0) return TdoStatus(1);
        return TdoStatus(c >= 1 && c <= 32 ? (kBus >> (32 - c)) & 1 : 0);
    });

    EXPECT_EQ(engine::ScanChain1(arm::kNop, 1), kBus);

    // 0xE1A00000 with BREAKPT 1, on the wire.
    std::vector<int> wire = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 0, 1, 0};
    wire.resize(33, 0);
    // The access ends in Run-Test/Idle, entered once: the core clock comes
    // with the next edge, which finds the TAP there.
    const record::TapWalk walk = Walk();
    EXPECT_EQ(walk.scans, (std::vector<TapScan>{Updated(false, wire)}));
    EXPECT_EQ(walk.end, TapState::RunTestIdle);
}

TEST_F(ScanChainTest, SelectScanChainWithoutPortTouchesNothing) {
    cable::CableResetForTest();
    RecordPort::ClearRecord();
    engine::SelectScanChain(1);
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
}

}  // namespace
}  // namespace engineunit
