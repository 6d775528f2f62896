// Data processing on the core: the barrel shifter's corner cases (shift by
// 0, 32, more than 32, RRX, rotated immediates) with the flags they leave,
// the ALU's carry and overflow, and r15 as an operand.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

using sim::psr::kC;
using sim::psr::kN;
using sim::psr::kV;
using sim::psr::kZ;

constexpr std::uint32_t kMovsLsl0 = 0xE1B00001;    // MOVS r0, r1, LSL #0
constexpr std::uint32_t kMovsLsl1 = 0xE1B00081;    // MOVS r0, r1, LSL #1
constexpr std::uint32_t kMovsLsr32 = 0xE1B00021;   // MOVS r0, r1, LSR #32 (encoded #0)
constexpr std::uint32_t kMovsLsr1 = 0xE1B000A1;    // MOVS r0, r1, LSR #1
constexpr std::uint32_t kMovsAsr32 = 0xE1B00041;   // MOVS r0, r1, ASR #32 (encoded #0)
constexpr std::uint32_t kMovsRrx = 0xE1B00061;     // MOVS r0, r1, RRX (ROR #0)
constexpr std::uint32_t kMovsLslReg = 0xE1B00211;  // MOVS r0, r1, LSL r2
constexpr std::uint32_t kMovsLsrReg = 0xE1B00231;  // MOVS r0, r1, LSR r2
constexpr std::uint32_t kMovsAsrReg = 0xE1B00251;  // MOVS r0, r1, ASR r2
constexpr std::uint32_t kMovsRorReg = 0xE1B00271;  // MOVS r0, r1, ROR r2
constexpr std::uint32_t kMovsImmTop = 0xE3B00102;  // MOVS r0, #0x80000000 (rotated: C = bit 31)
constexpr std::uint32_t kMovsImmFF = 0xE3B000FF;   // MOVS r0, #0xFF (no rotation: C kept)
constexpr std::uint32_t kAdds = 0xE0910002;        // ADDS r0, r1, r2
constexpr std::uint32_t kSubs = 0xE0510002;        // SUBS r0, r1, r2
constexpr std::uint32_t kAdcs = 0xE0B10002;        // ADCS r0, r1, r2
constexpr std::uint32_t kSbcs = 0xE0D10002;        // SBCS r0, r1, r2
constexpr std::uint32_t kRscs = 0xE0F10002;        // RSCS r0, r1, r2
constexpr std::uint32_t kAnds = 0xE0110002;        // ANDS r0, r1, r2
constexpr std::uint32_t kBics = 0xE1D10002;        // BICS r0, r1, r2
constexpr std::uint32_t kMvns = 0xE1F00001;        // MVNS r0, r1
constexpr std::uint32_t kTeq = 0xE1310002;         // TEQ r1, r2
constexpr std::uint32_t kCmn = 0xE1710002;         // CMN r1, r2

struct DpCase {
    const char* name;
    std::uint32_t instruction;
    std::uint32_t r1, r2;
    std::uint32_t flagsIn;
    std::uint32_t r0Out;  // r0 is preset to 0xDEADBEEF
    std::uint32_t flagsOut;
};

class DataProcessing : public CoreTest, public ::testing::WithParamInterface<DpCase> {};

TEST_P(DataProcessing, ResultAndFlags) {
    const DpCase& c = GetParam();
    cpu.SetReg(0, 0xDEADBEEF);
    cpu.SetReg(1, c.r1);
    cpu.SetReg(2, c.r2);
    cpu.SetCpsr((cpu.Cpsr() & ~sim::psr::kFlagsMask) | c.flagsIn);
    RunArm({c.instruction});
    EXPECT_EQ(cpu.Reg(0), c.r0Out);
    EXPECT_EQ(cpu.Cpsr() & sim::psr::kFlagsMask, c.flagsOut);
}

constexpr std::uint32_t kUnchanged = 0xDEADBEEF;

INSTANTIATE_TEST_SUITE_P(
    Shifter, DataProcessing,
    ::testing::Values(DpCase{"LslImm0KeepsCarry", kMovsLsl0, 0x80000001, 0, kC, 0x80000001, kN | kC},
                      DpCase{"LslImm1CarryIsBit31", kMovsLsl1, 0x80000001, 0, 0, 0x00000002, kC},
                      DpCase{"LsrImm32GivesZeroCarryBit31", kMovsLsr32, 0x80000000, 0, 0, 0, kZ | kC},
                      DpCase{"LsrImm1CarryIsBit0", kMovsLsr1, 0x00000003, 0, 0, 1, kC},
                      DpCase{"AsrImm32FillsWithSign", kMovsAsr32, 0x80000000, 0, 0, 0xFFFFFFFF, kN | kC},
                      DpCase{"RrxShiftsCarryIn", kMovsRrx, 0x00000001, 0, kC, 0x80000000, kN | kC},
                      DpCase{"RrxWithoutCarry", kMovsRrx, 0x00000002, 0, kC, 0x80000001, kN},
                      DpCase{"LslReg0KeepsValueAndCarry", kMovsLslReg, 0x12345678, 0, kC, 0x12345678, kC},
                      DpCase{"LslReg32CarryIsBit0", kMovsLslReg, 0x00000001, 32, 0, 0, kZ | kC},
                      DpCase{"LslReg33ClearsCarry", kMovsLslReg, 0xFFFFFFFF, 33, kC, 0, kZ},
                      DpCase{"LsrReg32CarryIsBit31", kMovsLsrReg, 0x80000000, 32, 0, 0, kZ | kC},
                      DpCase{"LsrReg33ClearsCarry", kMovsLsrReg, 0x80000000, 33, kC, 0, kZ},
                      DpCase{"AsrReg40FillsWithSign", kMovsAsrReg, 0x80000000, 40, 0, 0xFFFFFFFF, kN | kC},
                      DpCase{"RorReg32KeepsValueCarryBit31", kMovsRorReg, 0x80000001, 32, 0, 0x80000001, kN | kC},
                      DpCase{"ShiftUsesBottomByteOfRs", kMovsLslReg, 0x00000001, 0x101, 0, 0x00000002, 0},
                      DpCase{"ShiftByR0UsesItsBottomByte", 0xE1B00011 /* MOVS r0, r1, LSL r0 */, 1, 0, kC, 0, kZ},
                      DpCase{"RorRegBottomByteZeroKeepsCarry", kMovsRorReg, 0x00000001, 0x100, kC, 1, kC},
                      DpCase{"RotatedImmediateCarryIsBit31", kMovsImmTop, 0, 0, 0, 0x80000000, kN | kC},
                      DpCase{"UnrotatedImmediateKeepsCarry", kMovsImmFF, 0, 0, kC, 0xFF, kC}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Alu, DataProcessing,
                         ::testing::Values(DpCase{"AddsSignedOverflow", kAdds, 0x7FFFFFFF, 1, 0, 0x80000000, kN | kV},
                                           DpCase{"AddsCarryOutToZero", kAdds, 0xFFFFFFFF, 1, 0, 0, kZ | kC},
                                           DpCase{"SubsNoBorrowSetsCarry", kSubs, 5, 3, 0, 2, kC},
                                           DpCase{"SubsBorrowClearsCarry", kSubs, 3, 5, kC, 0xFFFFFFFE, kN},
                                           DpCase{"SubsSignedOverflow", kSubs, 0x80000000, 1, 0, 0x7FFFFFFF, kC | kV},
                                           DpCase{"AdcsAddsCarry", kAdcs, 1, 1, kC, 3, 0},
                                           DpCase{"SbcsSubtractsBorrow", kSbcs, 5, 3, 0, 1, kC},
                                           DpCase{"RscsReverses", kRscs, 3, 5, kC, 2, kC},
                                           DpCase{"AndsLogicalKeepsOverflow", kAnds, 0xF0, 0x0F, kV, 0, kZ | kV},
                                           DpCase{"BicsClearsBits", kBics, 0xFF, 0x0F, 0, 0xF0, 0},
                                           DpCase{"MvnsInverts", kMvns, 0, 0, 0, 0xFFFFFFFF, kN},
                                           DpCase{"TeqSetsFlagsOnly", kTeq, 0x5, 0x5, 0, kUnchanged, kZ},
                                           DpCase{"CmnCarries", kCmn, 0xFFFFFFFF, 1, 0, kUnchanged, kZ | kC}),
                         [](const auto& info) { return info.param.name; });

// r15 reads as the instruction's address + 8, or + 12 when the shift
// amount comes from a register (the operands are read a cycle later).
TEST_F(CoreTest, R15ReadsAddressPlus8OrPlus12WithRegisterShift) {
    constexpr std::uint32_t kAddR0PcImm0 = 0xE28F0000;     // ADD r0, pc, #0
    constexpr std::uint32_t kMovR3PcLslR2 = 0xE1A0321F;    // MOV r3, pc, LSL r2
    constexpr std::uint32_t kAddR4PcR1LslR2 = 0xE08F4211;  // ADD r4, pc, r1, LSL r2
    cpu.SetReg(1, 0x100);
    cpu.SetReg(2, 0);
    RunArm({kAddR0PcImm0, kMovR3PcLslR2, kAddR4PcR1LslR2});
    EXPECT_EQ(cpu.Reg(0), kProgramBase + 8);
    EXPECT_EQ(cpu.Reg(3), kProgramBase + 4 + 12);
    EXPECT_EQ(cpu.Reg(4), kProgramBase + 8 + 12 + 0x100);
}

// MOVS pc, lr in an exception mode returns: the SPSR becomes the CPSR.
TEST_F(CoreTest, MovsPcLrRestoresCpsrFromSpsr) {
    constexpr std::uint32_t kMovsPcLr = 0xE1B0F00E;  // MOVS pc, lr
    constexpr std::uint32_t kUserFlags = 0x10 | kZ | kC;
    mem.Poke32(0x2000, kBranchSelf);
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Supervisor) | sim::psr::kI);
    cpu.SetSpsr(sim::Mode::Supervisor, kUserFlags);
    cpu.SetReg(14, 0x2000);
    Arm(kProgramBase, {kMovsPcLr});
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x2000, 10));
    EXPECT_EQ(cpu.Cpsr(), kUserFlags);
}

}  // namespace
}  // namespace simtest
