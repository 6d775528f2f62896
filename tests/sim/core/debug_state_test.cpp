// Debug state in the pipeline: entry by breakpoint, watchpoint and DBGRQ
// with the fetch counter where the first scanned word lands, the scan-level
// timing of instructions clocked by DCLK, and RESTART's system-speed rules.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

constexpr std::uint32_t kMovR0_1 = 0xE3A00001;       // MOV r0, #1
constexpr std::uint32_t kMovR0_2 = 0xE3A00002;       // MOV r0, #2
constexpr std::uint32_t kMovR0_3 = 0xE3A00003;       // MOV r0, #3
constexpr std::uint32_t kMovEqR0_3 = 0x03A00003;     // MOVEQ r0, #3
constexpr std::uint32_t kMovR0Pc = 0xE1A0000F;       // MOV r0, pc
constexpr std::uint32_t kStrR0R1 = 0xE5810000;       // STR r0, [r1]
constexpr std::uint32_t kStmR2Pc = 0xE8828000;       // STMIA r2, {pc}
constexpr std::uint32_t kLdrR0R1 = 0xE5910000;       // LDR r0, [r1]
constexpr std::uint32_t kBxR0 = 0xE12FFF10;          // BX r0
constexpr std::uint32_t kMovR5_5 = 0xE3A05005;       // MOV r5, #5
constexpr std::uint32_t kBranchToBase = 0xEAFFFFFB;  // B kProgramBase, from kProgramBase + 12

constexpr std::uint32_t kA = kProgramBase + 8;  // the breakpointed instruction

class DebugState : public CoreTest {
protected:
    void SetUp() override {
        Arm(kProgramBase, {kMovR0_1, kMovR0_2, kMovR0_3});
        cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Supervisor) | sim::psr::kF);  // IRQ enabled
        cpu.SetPc(kProgramBase);
    }
    // Runs with BREAKPT asserted on the fetch of address a until debug entry.
    void BreakAt(std::uint32_t a) {
        for (int i = 0; i < 64 && !cpu.InDebug(); ++i) {
            const sim::BusCycle& c = cpu.Pending();
            Cycle(c.type == sim::CycleType::Fetch && c.address == a);
        }
        ASSERT_TRUE(cpu.InDebug());
    }
    // Clocks against memory after RESTART until the core is back in debug
    // state or runs normally.
    void RunSystemSpeed() {
        for (int i = 0; i < 64 && cpu.AtSystemSpeed(); ++i) Cycle();
        ASSERT_FALSE(cpu.AtSystemSpeed());
    }
};

TEST_F(DebugState, BreakpointEntersBeforeExecutingAndFirstScanIsAtAPlus3u) {
    BreakAt(kA);
    EXPECT_EQ(cpu.EntryReason(), sim::DebugEntry::Breakpoint);
    EXPECT_EQ(cpu.Reg(0), 2u);  // the instruction at A did not execute
    EXPECT_EQ(cpu.Pending().type, sim::CycleType::Fetch);
    EXPECT_EQ(cpu.Pending().address, kA + 12);
    EXPECT_FALSE(cpu.MemoryCycle());
}

TEST_F(DebugState, ThumbBreakpointFirstScanIsAtAPlus6) {
    constexpr std::uint16_t kMovsR0_1 = 0x2001, kMovsR0_2 = 0x2002;
    const std::uint32_t a = kProgramBase + 2;
    Thumb(kProgramBase, {kMovsR0_1, kMovsR0_2, kMovsR0_1});
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    cpu.SetPc(kProgramBase);
    BreakAt(a);
    EXPECT_EQ(cpu.Reg(0), 1u);
    EXPECT_EQ(cpu.Pending().address, a + 6);
    EXPECT_TRUE(cpu.Thumb());
}

TEST_F(DebugState, TaggedInstructionBreaksEvenIfItsConditionFails) {
    Arm(kProgramBase, {kMovR0_1, kMovR0_2, kMovEqR0_3});  // Z is clear
    cpu.SetPc(kProgramBase);
    BreakAt(kA);
    EXPECT_EQ(cpu.EntryReason(), sim::DebugEntry::Breakpoint);
}

TEST_F(DebugState, TaggedInstructionFlushedByABranchNeverBreaks) {
    // The branch at + 12 is followed by the tagged fetch of + 16.
    Arm(kProgramBase, {kMovR0_1, kMovR0_2, kMovR0_3, kBranchToBase, kMovR5_5});
    cpu.SetPc(kProgramBase);
    for (int i = 0; i < 40; ++i) {
        const sim::BusCycle& c = cpu.Pending();
        Cycle(c.type == sim::CycleType::Fetch && c.address == kProgramBase + 16);
    }
    EXPECT_FALSE(cpu.InDebug());
    EXPECT_NE(cpu.Reg(5), 5u);
}

TEST_F(DebugState, DataWatchpointEntersAfterTheInstructionAsABreakpointAtWPlusU) {
    constexpr std::uint32_t kW = kProgramBase + 4;
    Arm(kProgramBase, {kMovR0_1, kLdrR0R1, kMovR0_3});
    mem.Poke32(kDataBase, 0xD00D);
    cpu.SetReg(1, kDataBase);
    cpu.SetPc(kProgramBase);
    for (int i = 0; i < 32 && !cpu.InDebug(); ++i) Cycle(cpu.Pending().type == sim::CycleType::Read);
    ASSERT_TRUE(cpu.InDebug());
    EXPECT_EQ(cpu.EntryReason(), sim::DebugEntry::Watchpoint);
    EXPECT_EQ(cpu.Reg(0), 0xD00Du);  // the load completed
    EXPECT_EQ(cpu.Pending().address, kW + 4 + 12);
}

TEST_F(DebugState, DbgrqEntersAtTheNextBoundaryFirstScanAtRPlus2u) {
    ASSERT_TRUE(cpu.StepInstruction(mem));  // R = the second instruction is next
    cpu.SetDbgrq(true);
    ASSERT_TRUE(cpu.InDebug());
    EXPECT_EQ(cpu.EntryReason(), sim::DebugEntry::DebugRequest);
    EXPECT_EQ(cpu.Reg(0), 1u);
    EXPECT_EQ(cpu.Pending().address, kProgramBase + 4 + 8);
}

TEST_F(DebugState, ScannedR15ReadsItsFetchCounterPositionPlus8) {
    BreakAt(kA);
    Scan(kMovR0Pc);  // at A + 12
    Scan(kNop);
    Scan(kNop);  // MOV executes here
    EXPECT_EQ(cpu.Reg(0), kA + 12 + 8);
}

// STR latched in scan k: k+2 computes the address and fetches, the data is
// on the bus in k+3. STM of r15 stores its address + 12.
TEST_F(DebugState, StoreDataIsOnTheChainThreeScansAfterTheStore) {
    BreakAt(kA);
    cpu.SetReg(0, 0x51515151);
    cpu.SetReg(2, kDataBase);
    EXPECT_NE(Scan(kStrR0R1), 0x51515151u);            // k
    EXPECT_NE(Scan(kStmR2Pc), 0x51515151u);            // k + 1
    EXPECT_NE(Scan(kNop), 0x51515151u);                // k + 2: STR's address cycle
    EXPECT_EQ(Scan(kNop), 0x51515151u);                // k + 3: STR's data
    Scan(kNop);                                        // STM's first cycle
    EXPECT_EQ(Scan(kNop), kA + 12 + 4 + 12);           // STM's data: its address + 12
    EXPECT_EQ(mem.Count(sim::AccessKind::Write), 0u);  // nothing reached memory
}

// LDR latched in scan k takes the chain's word as its data in k+3.
TEST_F(DebugState, LoadTakesTheChainWordThreeScansAfterTheLoad) {
    BreakAt(kA);
    Scan(kLdrR0R1);
    Scan(kNop);
    Scan(kNop);
    Scan(0x0BADF00D);  // the data cycle
    Scan(kNop);        // internal
    EXPECT_EQ(cpu.Reg(0), 0x0BADF00Du);
}

TEST_F(DebugState, InterruptsAreIgnoredInDebugState) {
    BreakAt(kA);
    cpu.SetIrq(true);
    for (int i = 0; i < 6; ++i) Scan(kNop);
    EXPECT_TRUE(cpu.InDebug());
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(sim::Mode::Supervisor));
}

// In debug state the ARM7TDMI allows a mode change from any mode into any
// other: an MSR scanned in leaves User mode (which it cannot when running),
// and the registers it brings in are the new mode's bank.
TEST_F(DebugState, MsrInDebugStateLeavesUserMode) {
    constexpr std::uint32_t kMsrCpsrCR0 = 0xE121F000;  // MSR CPSR_c, r0
    constexpr std::uint32_t kUser = static_cast<std::uint32_t>(sim::Mode::User);
    constexpr std::uint32_t kSvc = static_cast<std::uint32_t>(sim::Mode::Supervisor);
    cpu.SetBankedReg(sim::Mode::Supervisor, 13, 0x5C0000D0);
    cpu.SetCpsr(kUser | sim::psr::kZ);
    cpu.SetReg(13, 0x05E0000D);
    BreakAt(kA);
    for (const std::uint32_t mode : {kSvc | sim::psr::kI, kUser, std::uint32_t{0x1B}, kSvc}) {
        cpu.SetReg(0, mode);
        Scan(kMsrCpsrCR0);
        Scan(kNop);
        Scan(kNop);  // the MSR executes
        Scan(kNop);
        ASSERT_TRUE(cpu.InDebug());
        EXPECT_EQ(cpu.Cpsr() & 0xFF, mode) << std::hex << mode;
        EXPECT_EQ(cpu.Cpsr() & sim::psr::kFlagsMask, sim::psr::kZ) << "the flags field was not written";
    }
    EXPECT_EQ(cpu.Reg(13), 0x5C0000D0u);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::User, 13), 0x05E0000Du);
}

// T (tagged) then S (the next word) run at system speed: only S's data
// cycle reaches memory, the prefetches are internal, and the core is back
// in debug state right after S with the fetch counter at S + 12.
TEST_F(DebugState, SystemSpeedRunsUpToTheWordAfterTheTagAndReentersAtSPlus3u) {
    mem.Poke32(kDataBase, 0x5EED);
    cpu.SetReg(1, kDataBase);
    BreakAt(kA);
    const std::uint32_t s = kA + 12 + 8;
    Scan(kNop);
    Scan(kNop, true);  // T
    Scan(kLdrR0R1);    // S
    mem.ResetCounters();
    cpu.Restart();
    EXPECT_FALSE(cpu.InDebug());
    EXPECT_FALSE(cpu.MemoryCycle()) << "the prefetch behind T is internal";
    RunSystemSpeed();
    EXPECT_TRUE(cpu.InDebug());
    EXPECT_EQ(cpu.EntryReason(), sim::DebugEntry::SystemSpeedReturn);
    EXPECT_EQ(cpu.Reg(0), 0x5EEDu);
    EXPECT_EQ(mem.Count(sim::AccessKind::Read, sim::Mas::Word), 1u);
    EXPECT_EQ(mem.Count(sim::AccessKind::Fetch), 0u);
    EXPECT_EQ(cpu.Pending().address, s + 12);
}

TEST_F(DebugState, RestartWithoutATagRunsTheNewestInstructionAsS) {
    mem.Poke32(kDataBase, 0x5EED);
    cpu.SetReg(1, kDataBase);
    BreakAt(kA);
    Scan(kNop);
    Scan(kNop);
    Scan(kLdrR0R1);
    cpu.Restart();
    RunSystemSpeed();
    EXPECT_TRUE(cpu.InDebug());
    EXPECT_EQ(cpu.Reg(0), 0x5EEDu);
    EXPECT_EQ(cpu.Pending().address, kA + 12 + 8 + 12);
}

TEST_F(DebugState, PcWriteAtSystemSpeedRunsNormallyFromTheNewPc) {
    constexpr std::uint32_t kResume = 0x6000;
    mem.Poke32(kResume, kMovR5_5);
    mem.Poke32(kResume + 4, kBranchSelf);
    BreakAt(kA);
    cpu.SetReg(0, kResume);
    Scan(kNop);
    Scan(kNop, true);  // T
    Scan(kBxR0);       // S writes the PC
    cpu.Restart();
    RunSystemSpeed();
    EXPECT_FALSE(cpu.InDebug());
    ASSERT_TRUE(cpu.RunUntil(mem, kResume + 4, 10));
    EXPECT_EQ(cpu.Reg(5), 5u);
}

TEST_F(DebugState, AbortedSystemSpeedAccessEntersAbortModeBeforeReturning) {
    constexpr std::uint32_t kUnmapped = 0x00200000;
    cpu.SetReg(1, kUnmapped);
    const std::uint32_t before = cpu.Cpsr();
    BreakAt(kA);
    Scan(kNop);
    Scan(kNop, true);
    Scan(kLdrR0R1);
    cpu.Restart();
    RunSystemSpeed();
    EXPECT_TRUE(cpu.InDebug());
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(sim::Mode::Abort));
    EXPECT_EQ(cpu.Spsr(sim::Mode::Abort), before);
}

}  // namespace
}  // namespace simtest

namespace simtest {
namespace {

constexpr std::uint32_t kMovR7_1 = 0xE3A07001;  // MOV r7, #1: the marker that follows

struct ScanTimingCase {
    const char* name;
    std::uint32_t instruction;
    unsigned nextExecutesInScan;  // counted from the instruction's own scan, k = 1
};

class DebugScanTiming : public DebugState, public ::testing::WithParamInterface<ScanTimingCase> {};

// The instruction under test is scanned first, then a stream of markers;
// the scan after which r7 is set is the one in which the next instruction
// executes (for a PC write, the marker is what the refill fetched).
TEST_P(DebugScanTiming, NextInstructionExecutesInTheTablesScan) {
    const ScanTimingCase& c = GetParam();
    BreakAt(kA);
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(7, 0);
    Scan(c.instruction);
    unsigned scan = 1;
    while (cpu.Reg(7) == 0 && scan < 16) {
        Scan(kMovR7_1);
        ++scan;
    }
    EXPECT_EQ(scan, c.nextExecutesInScan);
    EXPECT_TRUE(cpu.InDebug());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DebugScanTiming,
    ::testing::Values(ScanTimingCase{"DataProcessingKPlus3", kMovR0_1, 1 + 3},
                      ScanTimingCase{"BranchKPlus5", 0xEA000010 /* B .+0x48 */, 1 + 5},
                      ScanTimingCase{"DataProcessingToPcKPlus5", 0xE1A0F001 /* MOV pc, r1 */, 1 + 5},
                      ScanTimingCase{"BxKPlus5", 0xE12FFF11 /* BX r1 */, 1 + 5},
                      ScanTimingCase{"LdrKPlus5", kLdrR0R1, 1 + 5},
                      ScanTimingCase{"LdrPcKPlus7", 0xE591F000 /* LDR pc, [r1] */, 1 + 7},
                      ScanTimingCase{"StrKPlus4", kStrR0R1, 1 + 4},
                      ScanTimingCase{"LdmOfNKPlus4PlusN", 0xE891000C /* LDMIA r1, {r2, r3} */, 1 + 4 + 2},
                      ScanTimingCase{"LdmOfNWithPcKPlus6PlusN", 0xE8918004 /* LDMIA r1, {r2, pc} */, 1 + 6 + 2},
                      ScanTimingCase{"StmOfNKPlus3PlusN", 0xE881000C /* STMIA r1, {r2, r3} */, 1 + 3 + 2}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace simtest
