// Exception entry: the vector, the mode, the link value each exception
// leaves in r14, the SPSR, the I/F masks, and the priorities between
// interrupts, aborts and the instruction in execute.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

using sim::Mode;

constexpr std::uint32_t kSwi = 0xEF000012;        // SWI 0x12
constexpr std::uint32_t kUndefined = 0xE7F000F0;  // permanently undefined encoding
constexpr std::uint32_t kCdp = 0xEE000000;        // CDP p0, 0, c0, c0, c0 (no coprocessor)
constexpr std::uint32_t kMcr = 0xEE000F10;        // MCR p15, 0, r0, c0, c0 (no coprocessor)
constexpr std::uint32_t kLdc = 0xED900100;        // LDC p1, c0, [r0] (no coprocessor)
constexpr std::uint32_t kUserMode = static_cast<std::uint32_t>(Mode::User);

struct EntryCase {
    const char* name;
    std::uint32_t instruction;  // at kProgramBase + 4, after a NOP
    std::uint32_t vector;
    Mode mode;
    std::uint32_t link;
};

class InstructionException : public CoreTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(InstructionException, VectorModeLinkAndSpsr) {
    const EntryCase& c = GetParam();
    mem.Poke32(c.vector, kBranchSelf);
    const std::uint32_t before = kUserMode | sim::psr::kZ;
    cpu.SetCpsr(before);
    Arm(kProgramBase, {kNop, c.instruction});
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, c.vector, 10));
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(c.mode));
    EXPECT_TRUE(cpu.Cpsr() & sim::psr::kI);
    EXPECT_FALSE(cpu.Cpsr() & sim::psr::kF);
    EXPECT_EQ(cpu.Reg(14), c.link);
    EXPECT_EQ(cpu.Spsr(c.mode), before);
}

INSTANTIATE_TEST_SUITE_P(
    Arm, InstructionException,
    ::testing::Values(EntryCase{"SwiLinksNextInstruction", kSwi, 0x08, Mode::Supervisor, kProgramBase + 8},
                      EntryCase{"UndefinedLinksNextInstruction", kUndefined, 0x04, Mode::Undefined, kProgramBase + 8},
                      EntryCase{"CoprocessorDataOperationIsUndefined", kCdp, 0x04, Mode::Undefined, kProgramBase + 8},
                      EntryCase{"CoprocessorRegisterTransferIsUndefined", kMcr, 0x04, Mode::Undefined,
                                kProgramBase + 8},
                      EntryCase{"CoprocessorDataTransferIsUndefined", kLdc, 0x04, Mode::Undefined, kProgramBase + 8}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, ThumbSwiLinksNextHalfwordAndEntersArm) {
    constexpr std::uint16_t kThumbSwi = 0xDF07;  // SWI 7
    mem.Poke32(0x08, kBranchSelf);
    Thumb(kProgramBase, {kThumbNop, kThumbSwi});
    cpu.SetCpsr(kUserMode | sim::psr::kT);
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x08, 10));
    EXPECT_FALSE(cpu.Thumb());
    EXPECT_EQ(cpu.Reg(14), kProgramBase + 4);
    EXPECT_EQ(cpu.Spsr(Mode::Supervisor), kUserMode | sim::psr::kT);
}

// A fetch that aborts is marked; the exception is taken only if the
// instruction reaches execute, with r14 = its address + 4.
TEST_F(CoreTest, PrefetchAbortTakenOnlyWhenInstructionReachesExecute) {
    constexpr std::uint32_t kRamEnd = sim::Memory::kDefaultRamSize;
    constexpr std::uint32_t kBranchBack4 = 0xEAFFFFFD;  // B . - 4
    mem.Poke32(0x0C, kBranchSelf);
    mem.Poke32(kRamEnd - 8, kNop);
    mem.Poke32(kRamEnd - 4, kBranchBack4);
    cpu.SetCpsr(kUserMode);
    cpu.SetPc(kRamEnd - 8);
    // The loop's branch has the two words past the end of RAM in the
    // pipeline each time round: fetched, aborted, flushed.
    EXPECT_EQ(cpu.RunInstructions(mem, 20), 20u);
    EXPECT_GT(mem.Aborts(), 0u);
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), kUserMode);
    // Without the branch the first word past the end reaches execute.
    mem.Poke32(kRamEnd - 4, kNop);
    cpu.SetPc(kRamEnd - 8);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x0C, 10));
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(Mode::Abort));
    EXPECT_EQ(cpu.Reg(14), kRamEnd + 4);
}

class Interrupts : public CoreTest {
protected:
    void SetUp() override {
        mem.Poke32(0x18, kBranchSelf);  // IRQ
        mem.Poke32(0x1C, kBranchSelf);  // FIQ
        Arm(kProgramBase, {kNop, kNop, kNop, kNop});
        cpu.SetCpsr(static_cast<std::uint32_t>(Mode::System));
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.StepInstruction(mem));
        ASSERT_TRUE(cpu.StepInstruction(mem));  // the next to execute is at + 8
    }
};

TEST_F(Interrupts, IrqLinksNextInstructionPlus4) {
    cpu.SetIrq(true);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x18, 5));
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(Mode::Irq));
    EXPECT_EQ(cpu.Reg(14), kProgramBase + 8 + 4);
    EXPECT_TRUE(cpu.Cpsr() & sim::psr::kI);
    EXPECT_FALSE(cpu.Cpsr() & sim::psr::kF);
}

TEST_F(Interrupts, FiqWinsOverIrqAndMasksBoth) {
    cpu.SetIrq(true);
    cpu.SetFiq(true);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x1C, 5));
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(Mode::Fiq));
    EXPECT_TRUE(cpu.Cpsr() & sim::psr::kI);
    EXPECT_TRUE(cpu.Cpsr() & sim::psr::kF);
    // Both masked now: the handler's own branch keeps running.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(cpu.StepInstruction(mem));
    EXPECT_EQ(cpu.Pc(), 0x1Cu);
}

TEST_F(Interrupts, IrqMaskedByIBitIsNotTaken) {
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kI);
    cpu.SetIrq(true);
    ASSERT_TRUE(cpu.StepInstruction(mem));
    ASSERT_TRUE(cpu.StepInstruction(mem));
    EXPECT_EQ(cpu.Pc(), kProgramBase + 16);
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(Mode::System));
}

TEST_F(Interrupts, FiqBanksR8ToR14) {
    for (unsigned r = 8; r <= 14; ++r) cpu.SetReg(r, 0x100 + r);
    cpu.SetBankedReg(Mode::Fiq, 8, 0xF8);
    cpu.SetFiq(true);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x1C, 5));
    EXPECT_EQ(cpu.Reg(8), 0xF8u);
    for (unsigned r = 8; r <= 14; ++r) EXPECT_EQ(cpu.BankedReg(Mode::System, r), 0x100 + r);
    EXPECT_EQ(cpu.BankedReg(Mode::User, 8), 0x108u);
}

TEST_F(CoreTest, ResetEntersSupervisorArmWithInterruptsMaskedAtVectorZero) {
    cpu.SetCpsr(kUserMode | sim::psr::kT);
    cpu.Reset();
    EXPECT_EQ(cpu.Cpsr(), static_cast<std::uint32_t>(Mode::Supervisor) | sim::psr::kI | sim::psr::kF);
    EXPECT_EQ(cpu.Pc(), 0u);
    EXPECT_EQ(cpu.Pending().type, sim::CycleType::Fetch);
    EXPECT_EQ(cpu.Pending().address, 0u);
}

}  // namespace
}  // namespace simtest
