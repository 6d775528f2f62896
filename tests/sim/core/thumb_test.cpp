// Thumb state: the formats as the ARM operations they expand to, PC-relative
// forms with the word-aligned PC, BX interworking and the two-half BL.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

using sim::psr::kC;
using sim::psr::kN;
using sim::psr::kZ;

struct ThumbCase {
    const char* name;
    std::uint16_t instruction;
    std::uint32_t in[3];  // r0, r1, r2
    unsigned reg;         // the register to check
    std::uint32_t value;
    std::uint32_t flags;  // NZCV after (flags start clear)
};

class ThumbFormats : public CoreTest, public ::testing::WithParamInterface<ThumbCase> {};

TEST_P(ThumbFormats, ResultAndFlags) {
    const ThumbCase& c = GetParam();
    mem.Poke32(kDataBase, 0x88776655);
    for (unsigned r = 0; r < 3; ++r) cpu.SetReg(r, c.in[r]);
    cpu.SetReg(8, 5);
    cpu.SetReg(13, 0x100);
    RunThumb({c.instruction});
    EXPECT_EQ(cpu.Reg(c.reg), c.value);
    EXPECT_EQ(cpu.Cpsr() & sim::psr::kFlagsMask, c.flags);
    EXPECT_TRUE(cpu.Thumb());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ThumbFormats,
    ::testing::Values(
        ThumbCase{"F1LslsImmediate", 0x0601 /* LSLS r1, r0, #24 */, {0x1C8, 0, 0}, 1, 0xC8000000, kN | kC},
        ThumbCase{"F1LsrsImmediate31", 0x0FCA /* LSRS r2, r1, #31 */, {0, 0x80000000, 0}, 2, 1, 0},
        ThumbCase{"F2AddsRegister", 0x1844 /* ADDS r4, r0, r1 */, {0xFFFFFFFF, 1, 0}, 4, 0, kZ | kC},
        ThumbCase{"F2SubsImmediate3", 0x1EC5 /* SUBS r5, r0, #3 */, {2, 0, 0}, 5, 0xFFFFFFFF, kN},
        ThumbCase{"F3MovsImmediate8", 0x20C8 /* MOVS r0, #200 */, {0, 0, 0}, 0, 200, 0},
        ThumbCase{"F4Muls", 0x4348 /* MULS r0, r1 */, {6, 7, 0}, 0, 42, 0},
        ThumbCase{"F4NegsBorrows", 0x4248 /* NEGS r0, r1 */, {0, 1, 0}, 0, 0xFFFFFFFF, kN},
        ThumbCase{"F4RorsByRegister", 0x41C8 /* RORS r0, r1 */, {1, 1, 0}, 0, 0x80000000, kN | kC},
        ThumbCase{"F4Bics", 0x4388 /* BICS r0, r1 */, {0xFF, 0x0F, 0}, 0, 0xF0, 0},
        ThumbCase{"F5AddHighSetsNoFlags", 0x4480 /* ADD r8, r0 */, {6, 0, 0}, 8, 11, 0},
        ThumbCase{"F5CmpHighSetsFlags", 0x4580 /* CMP r8, r0 */, {5, 0, 0}, 8, 5, kZ | kC},
        ThumbCase{"F5MovFromPcReadsAddressPlus4", 0x46F9 /* MOV r9, pc */, {0, 0, 0}, 9, kProgramBase + 4, 0},
        ThumbCase{"F8LdrshRegisterOffset", 0x5E88 /* LDRSH r0, [r1, r2] */, {0, kDataBase, 2}, 0, 0xFFFF8877, 0},
        ThumbCase{"F9LdrImmediateOffsetScaled", 0x6848 /* LDR r0, [r1, #4] */, {0, kDataBase - 4, 0}, 0, 0x88776655, 0},
        ThumbCase{"F12AddSpImmediate", 0xA802 /* ADD r0, sp, #8 */, {0, 0, 0}, 0, 0x108, 0},
        ThumbCase{"F13SubSp", 0xB084 /* SUB sp, #16 */, {0, 0, 0}, 13, 0xF0, 0}),
    [](const auto& info) { return info.param.name; });

// Format 6 and 12 use the PC with bit 1 clear: from address 2 mod 4, r15
// reads address + 4 and the base is that rounded down to a word.
TEST_F(CoreTest, ThumbPcRelativeFormsUseWordAlignedPc) {
    constexpr std::uint16_t kLdrPc4 = 0x4801;    // LDR r0, [pc, #4]
    constexpr std::uint16_t kAddR1Pc8 = 0xA102;  // ADD r1, pc, #8
    const std::uint32_t ldrAt = kProgramBase + 2;
    mem.Poke32(((ldrAt + 4) & ~3u) + 4, 0xCAFEF00D);
    RunThumb({kThumbNop, kLdrPc4, kAddR1Pc8});
    EXPECT_EQ(cpu.Reg(0), 0xCAFEF00Du);
    EXPECT_EQ(cpu.Reg(1), ((kProgramBase + 4 + 4) & ~3u) + 8);
}

// ARM -> Thumb by BX, a Thumb BL to a subroutine that returns by BX lr,
// then Thumb -> ARM by BX.
TEST_F(CoreTest, BxToThumbBlPairAndBxBackToArm) {
    // ARM at 0x1000
    mem.Poke32(0x1000, 0xE28F0009);  // ADD r0, pc, #9      ; r0 = 0x1011 (Thumb code, bit 0 set)
    mem.Poke32(0x1004, 0xE12FFF10);  // BX r0
    mem.Poke32(0x1008, 0xE3A0404D);  // MOV r4, #0x4D      ; flushed, never executes
    // Thumb at 0x1010
    mem.Poke16(0x1010, 0x2105);  // MOVS r1, #5
    mem.Poke16(0x1012, 0xF000);  // BL 0x1020 (high half)
    mem.Poke16(0x1014, 0xF805);  //           (low half)
    mem.Poke16(0x1016, 0xA204);  // ADD r2, pc, #16     ; r2 = 0x1028
    mem.Poke16(0x1018, 0x4710);  // BX r2
    mem.Poke16(0x101A, 0x2463);  // MOVS r4, #0x63      ; flushed
    mem.Poke16(0x1020, 0x1C49);  // ADDS r1, r1, #1
    mem.Poke16(0x1022, 0x4770);  // BX lr
    // ARM at 0x1028
    mem.Poke32(0x1028, 0xE3A03007);  // MOV r3, #7
    mem.Poke32(0x102C, kBranchSelf);
    cpu.SetReg(4, 0);
    cpu.SetPc(0x1000);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x102C, 50));
    EXPECT_FALSE(cpu.Thumb());
    EXPECT_EQ(cpu.Reg(1), 6u);
    EXPECT_EQ(cpu.Reg(14), 0x1017u);  // return address with bit 0 set
    EXPECT_EQ(cpu.Reg(3), 7u);
    EXPECT_EQ(cpu.Reg(4), 0u);
}

TEST_F(CoreTest, ThumbBlBackwardAcrossFourMegabytesRange) {
    constexpr std::uint32_t kFrom = 0x5000, kTo = 0x1000;
    mem.Poke16(kFrom, 0xF7FB);      // BL 0x1000 (high: offset[22:12] = -5)
    mem.Poke16(kFrom + 2, 0xFFFE);  // (low: offset[11:1] = 0x7FE)
    mem.Poke16(kTo, kThumbBranchSelf);
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    cpu.SetPc(kFrom);
    ASSERT_TRUE(cpu.RunUntil(mem, kTo, 10));
    EXPECT_EQ(cpu.Reg(14), (kFrom + 4) | 1);
}

TEST_F(CoreTest, ThumbPushPopPcStaysInThumb) {
    constexpr std::uint16_t kPushR0Lr = 0xB501;  // PUSH {r0, lr}
    constexpr std::uint16_t kPopR1Pc = 0xBD02;   // POP {r1, pc}
    constexpr std::uint32_t kReturn = 0x2000;
    mem.Poke16(kReturn, kThumbBranchSelf);
    cpu.SetReg(0, 0x1234);
    cpu.SetReg(13, kDataBase);
    cpu.SetReg(14, kReturn | 1);
    const std::uint32_t end = Thumb(kProgramBase, {kPushR0Lr, kPopR1Pc});
    (void)end;
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, kReturn, 10));
    EXPECT_TRUE(cpu.Thumb());
    EXPECT_EQ(cpu.Reg(1), 0x1234u);
    EXPECT_EQ(cpu.Reg(13), kDataBase);
    EXPECT_EQ(mem.Word(kDataBase - 8), 0x1234u);
    EXPECT_EQ(mem.Word(kDataBase - 4), kReturn | 1);
}

// BX clears only bit 0: an ARM target with bit 1 set keeps it in the PC,
// and the word fetch ignores it.
TEST_F(CoreTest, BxToArmKeepsBit1OfTarget) {
    constexpr std::uint16_t kBxR0 = 0x4700;         // BX r0
    constexpr std::uint32_t kMovR5Pc = 0xE1A0500F;  // MOV r5, pc
    mem.Poke32(0x3000, kMovR5Pc);
    mem.Poke32(0x3004, kBranchSelf);
    cpu.SetReg(0, 0x3002);
    Thumb(kProgramBase, {kBxR0});
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, 0x3006, 10));
    EXPECT_EQ(cpu.Reg(5), 0x3002u + 8);
}

}  // namespace
}  // namespace simtest
