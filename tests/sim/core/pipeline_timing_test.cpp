// The pipeline at cycle level in normal running: the datasheet's cycle
// pattern of every instruction class, where the data cycles fall, the
// refill after a PC write and the S/N marking of the accesses.
#include <string>

#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

constexpr std::uint32_t kTarget = 0x4000;           // where branches and PC loads go
constexpr std::uint32_t kMulSmall = 0x10;           // multiplier: one Booth cycle
constexpr std::uint32_t kMulLarge = 0x12345678;     // multiplier: four
constexpr std::uint32_t kMulMinusOne = 0xFFFFFFFF;  // one for signed forms, four for unsigned

char Letter(sim::CycleType t) {
    switch (t) {
        case sim::CycleType::Fetch: return 'F';
        case sim::CycleType::Read: return 'R';
        case sim::CycleType::Write: return 'W';
        default: return 'I';
    }
}

struct TimingCase {
    const char* name;
    std::uint32_t instruction;
    std::uint32_t r2;    // second operand / multiplier
    const char* cycles;  // F fetch, R read, W write, I internal, until the next instruction
};

class CycleCounts : public CoreTest, public ::testing::WithParamInterface<TimingCase> {};

// Runs to the instruction under test, then records every cycle until the
// next instruction reaches execute.
TEST_P(CycleCounts, MatchDatasheet) {
    const TimingCase& c = GetParam();
    mem.Poke32(kDataBase + 8, kTarget);  // the PC value LDR pc / LDM {.., pc} load
    mem.Poke32(kTarget, kBranchSelf);
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(2, c.r2);
    cpu.SetReg(3, 0);
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Supervisor) | sim::psr::kI | sim::psr::kF);
    mem.Poke32(0x04, kBranchSelf);
    mem.Poke32(0x08, kBranchSelf);
    ASSERT_NO_FATAL_FAILURE(StartAtFirst({c.instruction}));
    EXPECT_EQ(InstructionCycles(Letter, 32), c.cycles);
}

INSTANTIATE_TEST_SUITE_P(
    Datasheet, CycleCounts,
    ::testing::Values(TimingCase{"DataProcessing1S", 0xE0810002 /* ADD r0, r1, r2 */, 0, "F"},
                      TimingCase{"RegisterShiftAddsI", 0xE1A00211 /* MOV r0, r1, LSL r2 */, 1, "FI"},
                      TimingCase{"PcDestinationRefills2S1N", 0xE281F000 /* ADD pc, r1, #0 */, 0, "FFF"},
                      TimingCase{"RegisterShiftToPc", 0xE1A0F211 /* MOV pc, r1, LSL r2 */, 0, "FIFF"},
                      TimingCase{"ConditionFailed1S", 0x01A00001 /* MOVEQ r0, r1 (Z clear) */, 0, "F"},
                      TimingCase{"Branch2S1N", 0xEA000BFE /* B 0x4000 */, 0, "FFF"},
                      TimingCase{"BranchLink2S1N", 0xEB000BFE /* BL 0x4000 */, 0, "FFF"},
                      TimingCase{"BranchExchange2S1N", 0xE12FFF11 /* BX r1 */, 0, "FFF"},
                      TimingCase{"Ldr1S1N1I", 0xE5910000 /* LDR r0, [r1] */, 0, "FRI"},
                      TimingCase{"LdrPcAddsRefill", 0xE591F008 /* LDR pc, [r1, #8] */, 0, "FRIFF"},
                      TimingCase{"Str2N", 0xE5810000 /* STR r0, [r1] */, 0, "FW"},
                      TimingCase{"LdmThreeRegisters", 0xE891001C /* LDMIA r1, {r2, r3, r4} */, 0, "FRRRI"},
                      TimingCase{"LdmWithPcAddsRefill", 0xE891800C /* LDMIA r1, {r2, r3, pc} */, 0, "FRRRIFF"},
                      TimingCase{"StmThreeRegisters", 0xE881001C /* STMIA r1, {r2, r3, r4} */, 0, "FWWW"},
                      TimingCase{"Swap1S2N1I", 0xE1010092 /* SWP r0, r2, [r1] */, 0, "FRWI"},
                      TimingCase{"MulEarlyTerminationOneCycle", 0xE0000291 /* MUL r0, r1, r2 */, kMulSmall, "FI"},
                      TimingCase{"MulFullFourCycles", 0xE0000291, kMulLarge, "FIIII"},
                      TimingCase{"MulSignedMinusOneTerminatesEarly", 0xE0000291, kMulMinusOne, "FI"},
                      TimingCase{"MlaAddsOne", 0xE0203291 /* MLA r0, r1, r2, r3 */, kMulSmall, "FII"},
                      TimingCase{"UmullAddsOne", 0xE0854291 /* UMULL r4, r5, r1, r2 */, kMulSmall, "FII"},
                      TimingCase{"UmullMinusOneIsFullLength", 0xE0854291, kMulMinusOne, "FIIIII"},
                      TimingCase{"SmullMinusOneTerminatesEarly", 0xE0C54291 /* SMULL r4, r5, r1, r2 */, kMulMinusOne,
                                 "FII"},
                      TimingCase{"SmlalAddsTwo", 0xE0E54291 /* SMLAL r4, r5, r1, r2 */, kMulLarge, "FIIIIII"},
                      TimingCase{"Mrs1S", 0xE10F0000 /* MRS r0, CPSR */, 0, "F"},
                      TimingCase{"Msr1S", 0xE128F000 /* MSR CPSR_f, r0 */, 0, "F"},
                      TimingCase{"Swi2S1N", 0xEF000000 /* SWI 0 */, 0, "FFF"},
                      TimingCase{"Undefined2S1I1N", 0xE7F000F0 /* undefined */, 0, "FIFF"}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, RefillAfterPcWriteFetchesTargetNonsequentiallyThenTargetPlus4) {
    constexpr std::uint32_t kBTarget = 0xEA000BFE;  // B 0x4000 from 0x1000
    mem.Poke32(kTarget, kNop);
    ASSERT_NO_FATAL_FAILURE(StartAtFirst({kBTarget}));
    const sim::BusCycle prefetch = Cycle();
    const sim::BusCycle refill1 = Cycle();
    const sim::BusCycle refill2 = Cycle();
    EXPECT_EQ(prefetch.address, kProgramBase + 8);  // fetched and dropped
    EXPECT_EQ(refill1.address, kTarget);
    EXPECT_FALSE(refill1.sequential);
    EXPECT_EQ(refill2.address, kTarget + 4);
    EXPECT_TRUE(refill2.sequential);
    EXPECT_TRUE(cpu.AtInstructionBoundary());
    EXPECT_EQ(cpu.Pc(), kTarget);
    EXPECT_EQ(cpu.Pending().address, kTarget + 8);  // the NOP's own prefetch
}

// The first execute cycle of an STM fetches; its registers are driven in
// the following cycles, lowest first, the first nonsequential.
TEST_F(CoreTest, StoreDataIsDrivenInTheCycleAfterTheStmsFirstExecuteCycle) {
    constexpr std::uint32_t kStmR2R3 = 0xE881000C;  // STMIA r1, {r2, r3}
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(2, 0x22222222);
    cpu.SetReg(3, 0x33333333);
    ASSERT_NO_FATAL_FAILURE(StartAtFirst({kStmR2R3}));
    const sim::BusCycle first = Cycle();
    const sim::BusCycle w0 = Cycle();
    const sim::BusCycle w1 = Cycle();
    const sim::BusCycle next = Cycle();
    EXPECT_EQ(first.type, sim::CycleType::Fetch);
    EXPECT_EQ(w0.type, sim::CycleType::Write);
    EXPECT_EQ(w0.address, kDataBase);
    EXPECT_EQ(w0.data, 0x22222222u);
    EXPECT_FALSE(w0.sequential);
    EXPECT_EQ(w1.address, kDataBase + 4);
    EXPECT_EQ(w1.data, 0x33333333u);
    EXPECT_TRUE(w1.sequential);
    EXPECT_EQ(next.type, sim::CycleType::Fetch);
    EXPECT_FALSE(next.sequential);  // after data cycles the next fetch is N
}

// The bus carries what the comparators watch: size lanes replicated on a
// write, nTRANS low for LDRT, LOCK over both SWP cycles, TBIT on Thumb fetches.
TEST_F(CoreTest, BusSignalsCarrySizeTransLockAndTbit) {
    constexpr std::uint32_t kStrb = 0xE5C12000;  // STRB r2, [r1]
    constexpr std::uint32_t kLdrt = 0xE4B10000;  // LDRT r0, [r1], #0
    constexpr std::uint32_t kSwp = 0xE1010092;   // SWP r0, r2, [r1]
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(2, 0xAB);
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Supervisor) | sim::psr::kI | sim::psr::kF);
    const std::uint32_t end = Arm(kProgramBase, {kStrb, kLdrt, kSwp});
    cpu.SetPc(kProgramBase);
    while (cpu.Pc() != end || !cpu.AtInstructionBoundary()) Cycle();
    std::vector<sim::BusCycle> data;
    for (const Record& r : trace)
        if (r.cycle.type == sim::CycleType::Read || r.cycle.type == sim::CycleType::Write) data.push_back(r.cycle);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].mas, sim::Mas::Byte);
    EXPECT_EQ(data[0].data, 0xABABABABu);
    EXPECT_TRUE(data[0].privileged);
    EXPECT_FALSE(data[1].privileged);  // LDRT
    EXPECT_TRUE(data[2].locked && data[3].locked);
    EXPECT_EQ(data[3].type, sim::CycleType::Write);
    for (const Record& r : trace) EXPECT_FALSE(r.cycle.thumb);
}

TEST_F(CoreTest, ThumbFetchesAreHalfwordsTaggedWithTbit) {
    Thumb(kProgramBase, {kThumbNop, kThumbNop});
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    cpu.SetPc(kProgramBase);
    for (int i = 0; i < 4; ++i) {
        const sim::BusCycle c = Cycle();
        EXPECT_EQ(c.address, kProgramBase + 2 * i);
        EXPECT_EQ(c.mas, sim::Mas::Half);
        EXPECT_TRUE(c.thumb);
    }
}

}  // namespace
}  // namespace simtest
