// The adapter's fast scans reach the core exactly as bit-banged scans do:
// the same instructions injected through scan chain 1 of a halted core,
// once on the slow path and once through the fast logic, leave two boards
// in the same state.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/target/target.h"
#include "tests/sim/adapter/port_driver.h"
#include "tests/sim/debug/debug_words.h"

namespace {

using simtest::PortDriver;

struct Board {
    sim::Target target;
    void Write(sim::PortReg r, std::uint8_t v) { target.PortWrite(r, v); }
    std::uint8_t Read(sim::PortReg r) { return target.PortRead(r); }
};

using namespace simtest;  // instruction words, JTAG codes, EmbeddedICE registers

// Halts the spinning core with DBGRQ, bit-banged.
void Halt(PortDriver<Board>& port) {
    port.ResetToIdle();
    port.SlowScan(true, kScanN, 4, false);
    port.SlowScan(false, 2, 4, false);
    port.SlowScan(true, kIntest, 4, false);
    port.SlowScan(false, IceWriteBits(kDebugCtrl, kDbgrq), 38, true);
    port.Clock(false, false);  // a period in Run-Test/Idle: the synchroniser passes DBGRQ on
}

TEST(AdapterOnTarget, FastChain1ScansInjectLikeSlowOnes) {
    const std::uint32_t program[] = {
        kMovR0Imm | 0x42, kMovR1Page, kNop, kNop, kStrR0R1, kNop, kNop, kNop, kNop,
    };
    const std::vector<std::uint8_t> spin = Bytes({kSpin});

    Board slow, fast;
    PortDriver<Board> slow_port(slow), fast_port(fast);
    for (Board* b : {&slow, &fast}) {
        ASSERT_TRUE(b->target.LoadBytes(0, spin));
        b->target.SetSrst(true);
        b->target.SetSrst(false);
    }
    Halt(slow_port);
    Halt(fast_port);
    ASSERT_TRUE(slow.target.InDebug());
    ASSERT_TRUE(fast.target.InDebug());

    slow_port.SlowScan(true, kScanN, 4, false);
    slow_port.SlowScan(false, 1, 4, false);
    slow_port.SlowScan(true, kIntest, 4, false);
    std::vector<std::uint32_t> stores;
    for (std::uint32_t word : program) {
        stores.push_back(Chain1Word(slow_port.SlowScan(false, Chain1Bits(word), 33, true)));
    }

    fast_port.Code(simtest::kCodeFast);
    ASSERT_TRUE(fast_port.FastScan(true, kScanN, 4, false));
    ASSERT_TRUE(fast_port.FastScan(false, 1, 4, false));
    ASSERT_TRUE(fast_port.FastScan(true, kIntest, 4, false));
    for (std::uint32_t word : program) ASSERT_TRUE(fast_port.FastScan(false, Chain1Bits(word), 33, true));
    fast_port.Code(simtest::kCodeSlow);

    EXPECT_EQ(slow.target.Dclks(), fast.target.Dclks());
    EXPECT_EQ(fast.target.Core().Reg(0), 0x42u);
    EXPECT_EQ(fast.target.Core().Reg(1), 0x1000u);
    for (unsigned r = 0; r < 15; ++r) EXPECT_EQ(slow.target.Core().Reg(r), fast.target.Core().Reg(r)) << "r" << r;
    EXPECT_EQ(slow.target.Core().Pc(), fast.target.Core().Pc());
    EXPECT_EQ(stores[7], 0x42u);  // the slow path saw the store data three scans after the STR
}

}  // namespace
