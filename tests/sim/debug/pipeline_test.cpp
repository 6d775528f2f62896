// Debug state of the whole simulated target at scan level: the test drives
// the TAP pins itself (scan chain 2 for EmbeddedICE, scan chain 1 for the
// core) and checks the pipeline rules of the ARM7TDMI in debug state.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/target/target.h"
#include "tests/sim/debug/ice_probe.h"

namespace {

using namespace simtest;  // instruction words, JTAG codes, EmbeddedICE registers

// A counting loop at 0: MOV r1,#0x1000; loop: ADD r2,r2,#1; STR r2,[r1]; B loop.
constexpr std::uint32_t kLoop = 0x04;
constexpr std::uint32_t kCounter = 0x1000;
std::vector<std::uint8_t> CountingLoop() { return Bytes({kMovR1Page, kAddR2R2One, kStrR2R1, Branch(0x0C, kLoop)}); }

class DebugState : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(target.LoadBytes(0, CountingLoop()));
        target.SetSrst(true);  // nRESET pulse: start the program from its first word
        target.SetSrst(false);
        target.RunSystemCycles(200);
        ASSERT_FALSE(target.InDebug());
    }
    // Breakpoint on the fetch of the loop head: enabled, only nOPC = 0 compared.
    void HaltAtLoopHead() {
        probe.SetWatchpoint(kWp0, kLoop, 0, 0, 0xFFFFFFFF, 0x100, 0xF7);
        target.RunSystemCycles(200);
        ASSERT_EQ(probe.IceRead(kDebugStatus) & kHalted, kHalted);
        probe.IceWrite(kWp0 + 4, 0);  // disarm
        probe.SelectChain(1);
    }
    sim::Target target;
    IceProbe probe{target};
};

TEST_F(DebugState, BreakpointEntryCapturesBreakptZeroAndFirstWordIsAtAPlus12) {
    HaltAtLoopHead();
    // The first word scanned in is at A + 12; an STM of r15 stores its
    // own address + 12, and its data is on the bus in the third scan after.
    const IceProbe::Capture first = probe.Chain1(kStmiaR0Pc);
    EXPECT_FALSE(first.breakpt);
    probe.Chain1(kNop);
    probe.Chain1(kNop);
    EXPECT_EQ(probe.Chain1(kNop).data, kLoop + 12 + 12);
}

TEST_F(DebugState, PcFromStmAdvancesFourPerScan) {
    HaltAtLoopHead();
    probe.Chain1(kStmiaR0Pc);                             // scan 1: executes in 3, stores in 4
    probe.Chain1(kNop);                                   // scan 2: executes in 5
    probe.Chain1(kStmiaR0Pc);                             // scan 3: executes in 6, stores in 7
    const std::uint32_t first = probe.Chain1(kNop).data;  // scan 4
    probe.Chain1(kNop);
    probe.Chain1(kNop);
    const std::uint32_t second = probe.Chain1(kNop).data;  // scan 7
    EXPECT_EQ(second - first, 8u);
}

TEST_F(DebugState, StoreDataIsOnTheBusThreeScansAfterTheStr) {
    HaltAtLoopHead();
    probe.Chain1(kMovR0Imm | 0xA5);
    probe.Chain1(kNop);
    probe.Chain1(kNop);  // MOV executes here
    const std::uint64_t writes = target.Mem().Count(sim::AccessKind::Write);
    probe.Chain1(kStrR0R1);                            // scan k
    probe.Chain1(kNop);                                // k+1: decode
    const std::uint32_t k2 = probe.Chain1(kNop).data;  // k+2: address cycle
    EXPECT_EQ(probe.Chain1(kNop).data, 0xA5u);         // k+3: the core drives the data
    EXPECT_NE(k2, 0xA5u);
    EXPECT_EQ(target.Mem().Count(sim::AccessKind::Write), writes);  // the chain took the store, not memory
}

TEST_F(DebugState, DclkNeverClocksTheCoreOnChain2) {
    HaltAtLoopHead();
    probe.Chain1(kMovR0Imm | 0x5A);
    probe.IceRead(kDebugStatus);  // its first edge leaves Run-Test/Idle: the MOV's own DCLK
    const std::uint64_t cycles = target.Core().Cycles();
    for (int i = 0; i < 10; ++i) {
        probe.IceRead(kDebugStatus);
        probe.IceWrite(kWp1 + 2, 0, true);  // ends in Run-Test/Idle
        probe.Idle(5);
    }
    EXPECT_EQ(target.Core().Cycles(), cycles);
    probe.SelectChain(1);
    probe.Chain1(kNop);
    probe.Chain1(kNop);
    probe.Chain1(kNop);
    EXPECT_EQ(target.Core().Reg(0), 0x5Au);
}

// Instructions tagged by BREAKPT: T is the last tagged one, S the next
// fetched. After RESTART everything up to S runs at system speed with real
// memory cycles, then the core is back in debug state with its fetch
// counter at S + 3u.
TEST_F(DebugState, SystemSpeedInstructionIsTheOneAfterTheTagAndReturnIsAtSPlus3u) {
    HaltAtLoopHead();                 // first word at 0x10
    probe.Chain1(kMovR0Imm | 0x3C);   // 0x10
    probe.Chain1(kMovR1Imm | 0xA02);  // 0x14: MOV r1, #0x2000
    probe.Chain1(kNop);               // 0x18
    probe.Chain1(kNop);               // 0x1C
    probe.Chain1(kNop, true);         // 0x20: T
    probe.Chain1(kStrR0R1);           // 0x24: S
    const std::uint64_t writes = target.Mem().Count(sim::AccessKind::Write);
    probe.Restart();
    target.RunSystemCycles(50);
    EXPECT_EQ(target.Mem().Word(0x2000), 0x3Cu);
    EXPECT_EQ(target.Mem().Count(sim::AccessKind::Write), writes + 1);
    ASSERT_EQ(probe.IceRead(kDebugStatus) & kHalted, kHalted);

    probe.SelectChain(1);
    const IceProbe::Capture first = probe.Chain1(kStmiaR0Pc);
    EXPECT_TRUE(first.breakpt);  // back from system speed
    probe.Chain1(kNop);
    probe.Chain1(kNop);
    EXPECT_EQ(probe.Chain1(kNop).data, 0x24u + 12 + 12);
}

TEST_F(DebugState, RestartWithNothingFetchedIsBackInDebugStateAtOnce) {
    HaltAtLoopHead();  // no chain 1 scan yet: the pipeline is empty
    const std::uint64_t entries = target.DebugEntries();
    const std::uint64_t fetches = target.Mem().Count(sim::AccessKind::Fetch);
    probe.Restart();
    target.RunSystemCycles(50);
    EXPECT_TRUE(target.InDebug());
    EXPECT_EQ(target.DebugEntries(), entries + 1);
    EXPECT_EQ(target.Mem().Count(sim::AccessKind::Fetch), fetches);
    probe.SelectChain(1);
    EXPECT_TRUE(probe.Chain1(kNop).breakpt);  // shown as a return from system speed
}

TEST_F(DebugState, DbgrqTakesEffectOnlyThroughRunTestIdle) {
    probe.IceWrite(kDebugCtrl, kDbgrq, false);  // ends in Update-DR
    target.RunSystemCycles(500);
    EXPECT_FALSE(target.InDebug());
    probe.Idle(2);  // into Run-Test/Idle, then one period there
    target.RunSystemCycles(50);
    EXPECT_TRUE(target.InDebug());
    EXPECT_EQ(target.Core().EntryReason(), sim::DebugEntry::DebugRequest);
    EXPECT_EQ(probe.IceRead(kDebugStatus) & 0xB, 0xBu);  // DBGACK, DBGRQ, nMREQ
    probe.SelectChain(1);
    EXPECT_FALSE(probe.Chain1(kNop).breakpt);
}

TEST_F(DebugState, DataWatchpointEntryCapturesBreakptOne) {
    // a word store of any value to the counter
    probe.SetWatchpoint(kWp1, kCounter, 0, 0, 0xFFFFFFFF, 0x100 | 0x08 | 0x01 | (2u << 1), 0xF0);
    target.RunSystemCycles(200);
    ASSERT_TRUE(target.InDebug());
    EXPECT_EQ(target.Core().EntryReason(), sim::DebugEntry::Watchpoint);
    probe.SelectChain(1);
    EXPECT_TRUE(probe.Chain1(kNop).breakpt);
}

TEST_F(DebugState, RestartWithAPcWriteRunsOnAtTheNewAddress) {
    HaltAtLoopHead();
    const std::uint32_t counter = target.Mem().Word(kCounter);
    probe.Chain1(kNop, true);           // T
    probe.Chain1(Branch(0x14, kLoop));  // S: B loop, at 0x14
    probe.Restart();
    target.RunSystemCycles(200);
    EXPECT_FALSE(target.InDebug());
    EXPECT_GT(target.Mem().Word(kCounter), counter);
}

// A board with nothing at the exception vectors: the fetch at the reset
// vector aborts, and so does every fetch of the prefetch-abort vector after
// it. An aborted fetch is marked invalid and its abort is taken when it
// reaches execute, in place of the instruction (the entry is that
// instruction's execution), so an instruction boundary comes before each
// entry. There a debug request, which like nIRQ and nFIQ is taken at the end
// of an instruction and ranks above the interrupts (and so above the
// prefetch abort), stops the core in abort mode; a breakpoint is
// disregarded on a fetch that aborts, so a breakpoint on every fetch
// (watchpoint 0 matching any fetch) never stops it.
struct AbortingFetchCase {
    const char* name;
    bool dbgrq;  // else watchpoint 0 on any instruction fetch
    bool stops;
};
class EveryFetchAborts : public ::testing::TestWithParam<AbortingFetchCase> {};

TEST_P(EveryFetchAborts, OnlyADebugRequestStopsTheCore) {
    const AbortingFetchCase& c = GetParam();
    sim::TargetConfig config;
    config.ram_base = 0x40000000;
    config.ram_size = 0x8000;
    sim::Target target(config);
    target.SetSrst(true);
    target.SetSrst(false);
    target.RunSystemCycles(200);
    ASSERT_FALSE(target.InDebug());
    ASSERT_EQ(target.Core().Cpsr() & 0x1Fu, 0x17u) << "looping through prefetch-abort entries";
    IceProbe probe{target};
    if (c.dbgrq)
        probe.IceWrite(kDebugCtrl, kDbgrq, false);
    else
        probe.SetWatchpoint(kWp0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0x100, 0xF7);
    probe.Idle(2);  // the request is synchronised through Run-Test/Idle
    const std::uint64_t aborts = target.Mem().Aborts();
    target.RunSystemCycles(5000);
    EXPECT_EQ(target.InDebug(), c.stops);
    if (c.stops) {
        EXPECT_EQ(target.Core().EntryReason(), sim::DebugEntry::DebugRequest);
        EXPECT_EQ(probe.IceRead(kDebugStatus) & kHalted, kHalted);
        // Stopped at the boundary after an entry: abort mode, the link of
        // the aborted fetch at the prefetch-abort vector.
        EXPECT_EQ(target.Core().Cpsr() & 0x1Fu, 0x17u);
        EXPECT_EQ(target.Core().BankedReg(sim::Mode::Abort, 14), 0x0Cu + 4);
    } else {
        EXPECT_GT(target.Mem().Aborts(), aborts + 100) << "the core goes on taking the aborts";
    }
}

INSTANTIATE_TEST_SUITE_P(StopMethods, EveryFetchAborts,
                         ::testing::Values(AbortingFetchCase{"DebugRequest", true, true},
                                           AbortingFetchCase{"BreakpointOnAnyFetch", false, false}),
                         [](const ::testing::TestParamInfo<AbortingFetchCase>& i) { return std::string(i.param.name); });

// The comms channel handshake over the pins: a program that waits for R,
// takes the debugger's word with MRC, and writes it back plus one with MCR
// once W is clear. The debugger sees R and W in comms control and moves
// words through comms data, and every word comes back exactly once.
constexpr std::uint32_t kMrcCtrlR0 = 0xEE100E10;  // MRC p14, 0, r0, c0, c0, 0
constexpr std::uint32_t kMrcDataR1 = 0xEE111E10;  // MRC p14, 0, r1, c1, c0, 0
constexpr std::uint32_t kMcrDataR1 = 0xEE011E10;  // MCR p14, 0, r1, c1, c0, 0
constexpr std::uint32_t kTstR0R = 0xE3100001;     // TST r0, #1 (R)
constexpr std::uint32_t kTstR0W = 0xE3100002;     // TST r0, #2 (W)
constexpr std::uint32_t kBeqBack3 = 0x0AFFFFFC;   // BEQ to the MRC three words back
constexpr std::uint32_t kBneBack3 = 0x1AFFFFFC;   // BNE to the MRC three words back
constexpr std::uint32_t kAddR1One = 0xE2811001;   // ADD r1, r1, #1
constexpr std::uint32_t kCommsCtrl = 4, kCommsData = 5;
constexpr std::uint32_t kVersion1 = 0x10000000, kR = 0x1, kW = 0x2;

TEST(CommsChannel, HandshakeOverScanChainTwo) {
    sim::Target target;
    ASSERT_TRUE(target.LoadBytes(0, Bytes({kMrcCtrlR0, kTstR0R, kBeqBack3, kMrcDataR1, kAddR1One, kMrcCtrlR0, kTstR0W,
                                           kBneBack3, kMcrDataR1, Branch(0x24, 0)})));
    target.SetSrst(true);
    target.SetSrst(false);
    IceProbe probe{target};
    EXPECT_EQ(probe.IceRead(kCommsCtrl), kVersion1) << "nothing either way";
    for (const std::uint32_t word : {41u, 0xFFFFFFFFu, 0x7FFFFFFFu}) {
        probe.IceWrite(kCommsData, word);
        EXPECT_EQ(target.Ice().ReadRegister(kCommsCtrl, {}) & kR, kR) << "at Update-DR";
        target.RunSystemCycles(100);
        EXPECT_EQ(probe.IceRead(kCommsCtrl), kVersion1 | kW) << "taken, and answered";
        EXPECT_EQ(probe.IceRead(kCommsData), word + 1);
        EXPECT_EQ(probe.IceRead(kCommsCtrl), kVersion1) << "the read took the answer";
        target.RunSystemCycles(100);
        EXPECT_EQ(probe.IceRead(kCommsCtrl), kVersion1) << "one answer per word";
    }
    EXPECT_FALSE(target.InDebug());
}

}  // namespace
