// The simulated parallel-port adapter, driven through its three port
// registers: slow-mode pins, the probe, the sense lines, fast scans against
// the same scans bit-banged, and the ready bit with its faults.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/jtag/tap.h"
#include "tests/sim/adapter/port_driver.h"

namespace {

using sim::Adapter;
using sim::AdapterConfig;
using sim::AdapterFault;
using sim::PortReg;

using namespace simtest;  // port bits and adapter codes
constexpr std::uint64_t kIntest = 0xC, kScanN = 0x2;

struct ChainLog : sim::TapClient {
    std::vector<std::pair<unsigned, std::uint64_t>> updates;
    int dclks = 0;
    std::uint64_t CaptureChain(unsigned) override { return 0; }
    void UpdateChain(unsigned chain, std::uint64_t bits) override { updates.push_back({chain, bits}); }
    void IdleClock(bool dclk) override { dclks += dclk ? 1 : 0; }
    void RestartEntered() override {}
};

struct Bench {
    explicit Bench(AdapterConfig c = {}) : adapter(tap, c) {}
    ChainLog log;
    sim::Tap tap{log};
    Adapter adapter;
    simtest::PortDriver<Adapter> port{adapter};
};

struct ScanStep {
    bool ir;
    std::uint64_t value;
    unsigned bits;
    bool to_idle;
};

TEST(AdapterPort, DataRegisterReadsBackTheProbeByte) {
    Bench b;
    b.adapter.Write(PortReg::Data, 0x55);
    EXPECT_EQ(b.adapter.Read(PortReg::Data), 0x55);
    b.adapter.Write(PortReg::Data, 0xAA);
    EXPECT_EQ(b.adapter.Read(PortReg::Data), 0xAA);
}

TEST(AdapterPort, NoAdapterFloatsEveryRegister) {
    AdapterConfig c;
    c.fault = AdapterFault::NoAdapter;
    Bench b(c);
    b.adapter.Write(PortReg::Data, 0x55);
    EXPECT_NE(b.adapter.Read(PortReg::Data), 0x55);
    EXPECT_EQ(b.adapter.Read(PortReg::Status), 0xFF);
    b.port.ResetToIdle();
    EXPECT_EQ(b.tap.State(), sim::TapState::TestLogicReset);  // nothing reached the pins
    EXPECT_EQ(b.tap.RisingEdges(), 0u);
}

TEST(AdapterSlowMode, DataBitsDriveTheTapAndStatusBit7IsTdoInverted) {
    Bench b;
    b.port.ResetToIdle();
    EXPECT_EQ(b.port.SlowScan(false, 0, 32, true), 0x3F0F0F0Fu);
    EXPECT_EQ(b.tap.State(), sim::TapState::RunTestIdle);
}

TEST(AdapterSlowMode, StuckTdoHidesTheIdcode) {
    for (auto [fault, expected] :
         {std::pair{AdapterFault::TdoStuckLow, 0x0ull}, std::pair{AdapterFault::TdoStuckHigh, 0xFFFFFFFFull}}) {
        AdapterConfig c;
        c.fault = fault;
        Bench b(c);
        b.port.ResetToIdle();
        EXPECT_EQ(b.port.SlowScan(false, 0, 32, true), expected);
    }
}

TEST(AdapterSenseLines, LowWhenPresentHighWhenAbsentOrPulled) {
    struct Case {
        const char* what;
        sim::SenseLines lines;
        std::uint8_t bits_before;  // status & 0x60 at the first read
        std::uint8_t bits_after;   // after 100 accesses
    };
    sim::SenseLines present, absent, ack_only, pulled;
    absent.ack_present = absent.paper_end_present = false;
    ack_only.paper_end_present = false;
    pulled.unplug_after_accesses = 50;
    const Case cases[] = {
        {"both present", present, 0x00, 0x00},
        {"both absent", absent, 0x60, 0x60},
        {"paper-end absent", ack_only, 0x20, 0x20},
        {"pulled after 50 accesses", pulled, 0x00, 0x60},
    };
    for (const Case& k : cases) {
        AdapterConfig c;
        c.sense = k.lines;
        Bench b(c);
        EXPECT_EQ(b.adapter.Read(PortReg::Status) & 0x60, k.bits_before) << k.what;
        for (int i = 0; i < 100; ++i) b.adapter.Write(PortReg::Data, 0);
        EXPECT_EQ(b.adapter.Read(PortReg::Status) & 0x60, k.bits_after) << k.what;
    }
}

// A fast scan and the same scan bit-banged leave the TAP in the same state
// and hand the chains the same bits.
TEST(AdapterFastMode, FastScansEqualSlowScansOnTheTap) {
    const std::vector<std::vector<ScanStep>> programs = {
        // SCAN_N 2, INTEST, an EmbeddedICE write, ending in Update-DR
        {{true, kScanN, 4, false},
         {false, 2, 4, false},
         {true, kIntest, 4, false},
         {false, (1ull << 37) | (12ull << 32) | 0x1F0, 38, false}},
        // chain 1 with INTEST, each access ending in Run-Test/Idle
        {{true, kScanN, 4, false},
         {false, 1, 4, false},
         {true, kIntest, 4, false},
         {false, 0x1'E1A0'0000ull, 33, true},
         {false, 0x0'0000'0001ull, 33, true},
         {false, 0x1'2345'6789ull, 33, true}},
        // an instruction scan that ends in Run-Test/Idle
        {{true, 0x4, 4, true}},
    };
    for (std::size_t p = 0; p < programs.size(); ++p) {
        Bench slow, fast;
        slow.port.ResetToIdle();
        fast.port.ResetToIdle();
        fast.port.Code(kCodeFast);
        for (const ScanStep& s : programs[p]) {
            slow.port.SlowScan(s.ir, s.value, s.bits, s.to_idle);
            ASSERT_TRUE(fast.port.FastScan(s.ir, s.value, s.bits, s.to_idle));
        }
        // one more period so that a final Run-Test/Idle counts a clock in both
        slow.port.Clock(true, false);
        fast.port.Code(kCodeSlow);
        fast.port.Clock(true, false);
        EXPECT_EQ(fast.log.updates, slow.log.updates) << "program " << p;
        EXPECT_EQ(fast.log.dclks, slow.log.dclks) << "program " << p;
        EXPECT_EQ(fast.tap.State(), slow.tap.State()) << "program " << p;
        EXPECT_EQ(fast.tap.Instruction(), slow.tap.Instruction()) << "program " << p;
        EXPECT_EQ(fast.tap.SelectedChain(), slow.tap.SelectedChain()) << "program " << p;
    }
}

TEST(AdapterFastMode, OnlyAChangeOfTheCodeActs) {
    Bench b;
    b.port.ResetToIdle();
    b.port.Code(kCodeFast);
    b.port.DataCode(0x81, kCodeMode);
    b.port.DataCode(0x80 | 4, kCodeLength);
    b.port.DataCode(0x0, kCodeEven);
    ASSERT_TRUE(b.port.WaitReady());
    b.adapter.Write(PortReg::Control, kCodeScanDr);
    b.adapter.Write(PortReg::Control, kCodeScanDr);  // a repeat without separator: ignored
    EXPECT_EQ(b.adapter.ScansRun(), 1u);
    b.adapter.Write(PortReg::Control, kCodeNeutral);
    ASSERT_TRUE(b.port.WaitReady());
    b.adapter.Write(PortReg::Control, kCodeScanDr);
    EXPECT_EQ(b.adapter.ScansRun(), 2u);
}

TEST(AdapterFastMode, DataWritesDoNotReachThePinsInFastMode) {
    Bench b;
    b.port.ResetToIdle();
    const std::uint64_t edges = b.tap.RisingEdges();
    b.port.Code(kCodeFast);
    for (int i = 0; i < 8; ++i) {
        b.adapter.Write(PortReg::Data, kTck | kTms);
        b.adapter.Write(PortReg::Data, kTms);
    }
    EXPECT_EQ(b.tap.RisingEdges(), edges);
}

TEST(AdapterFastMode, ScanCodesDoNothingInSlowMode) {
    Bench b;
    b.port.ResetToIdle();
    b.port.DataCode(0x80 | 4, kCodeLength);
    b.port.DataCode(0x5, kCodeEven);
    b.port.Code(kCodeScanDr);
    EXPECT_EQ(b.adapter.ScansRun(), 0u);
    EXPECT_EQ(b.tap.State(), sim::TapState::RunTestIdle);
}

TEST(AdapterFastMode, ReadyBitClearsWhileAScanRuns) {
    Bench b;
    b.port.ResetToIdle();
    b.port.Code(kCodeFast);
    EXPECT_TRUE(b.adapter.Read(PortReg::Status) & 0x80);
    b.port.DataCode(0x81, kCodeMode);
    b.port.DataCode(0x80 | 33, kCodeLength);
    for (int i = 0; i < 5; ++i) b.port.DataCode(0, i % 2 ? kCodeOdd : kCodeEven);
    b.port.Code(kCodeScanDr);
    EXPECT_FALSE(b.adapter.Read(PortReg::Status) & 0x80);
    EXPECT_TRUE(b.port.WaitReady());
}

TEST(AdapterFastMode, ReadyFaults) {
    struct Case {
        const char* what;
        AdapterFault fault;
        unsigned after;
        int busy_reads;  // status reads showing not ready after entering fast mode
    };
    const Case cases[] = {
        {"never ready", AdapterFault::NeverReady, 0, 1000},
        {"ready after 4 reads", AdapterFault::ReadyAfterReads, 4, 4},
        {"ready after 12 reads", AdapterFault::ReadyAfterReads, 12, 12},
    };
    for (const Case& k : cases) {
        AdapterConfig c;
        c.fault = k.fault;
        c.ready_after_reads = k.after;
        Bench b(c);
        b.port.Code(kCodeFast);
        int busy = 0;
        while (busy < 1000 && !(b.adapter.Read(PortReg::Status) & 0x80)) ++busy;
        EXPECT_EQ(busy, k.busy_reads) << k.what;
    }
}

TEST(AdapterConfigWrite, Code12TakesTheDataRegisterAsConfiguration) {
    Bench b;
    b.adapter.Write(PortReg::Data, 0x25);
    b.adapter.Write(PortReg::Control, kCodeNeutral);
    b.adapter.Write(PortReg::Control, kCodeConfig);
    b.adapter.Write(PortReg::Data, 0xA5);
    EXPECT_TRUE(b.adapter.ConfigurationWritten());
    EXPECT_EQ(b.adapter.Configuration(), 0x25);
}

TEST(AdapterFastMode, Code0ReturnsTheLogicToSlowMode) {
    Bench b;
    b.port.ResetToIdle();
    b.port.Code(kCodeFast);
    b.port.Code(0);
    EXPECT_FALSE(b.adapter.FastMode());
    EXPECT_EQ(b.port.SlowScan(false, 0, 32, true), 0x3F0F0F0Fu);
}

}  // namespace
