// Loads and stores on the core: addressing modes and writeback, the byte
// rotation of unaligned loads, halfword and signed forms, block transfers
// with the base in the list and the S-bit forms, swap, and data aborts.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

constexpr std::uint32_t kLdrPreWb = 0xE5B10004;       // LDR r0, [r1, #4]!
constexpr std::uint32_t kLdrPost = 0xE4910004;        // LDR r0, [r1], #4
constexpr std::uint32_t kLdrOff1 = 0xE5910001;        // LDR r0, [r1, #1]
constexpr std::uint32_t kLdrbOff1 = 0xE5D10001;       // LDRB r0, [r1, #1]
constexpr std::uint32_t kLdrhOff2 = 0xE1D100B2;       // LDRH r0, [r1, #2]
constexpr std::uint32_t kLdrhOff1 = 0xE1D100B1;       // LDRH r0, [r1, #1]
constexpr std::uint32_t kLdrsbOff3 = 0xE1D100D3;      // LDRSB r0, [r1, #3]
constexpr std::uint32_t kLdrshOff2 = 0xE1D100F2;      // LDRSH r0, [r1, #2]
constexpr std::uint32_t kLdrshOff1 = 0xE1D100F1;      // LDRSH r0, [r1, #1]
constexpr std::uint32_t kLdrNegRegLsl2 = 0xE7110102;  // LDR r0, [r1, -r2, LSL #2]
constexpr std::uint32_t kLdmiaWbR0R1 = 0xE8B10003;    // LDMIA r1!, {r0, r1}
constexpr std::uint32_t kLdmdaWbR2R3 = 0xE831000C;    // LDMDA r1!, {r2, r3}

constexpr std::uint32_t kWord0 = 0x44332211;  // at kDataBase
constexpr std::uint32_t kWord1 = 0x88776655;  // at kDataBase + 4
constexpr std::uint32_t kWord2 = 0xCCBBAA99;  // at kDataBase + 8

// The three words the load and store tables start from.
void PresetWords(sim::Memory& mem) {
    mem.Poke32(kDataBase, kWord0);
    mem.Poke32(kDataBase + 4, kWord1);
    mem.Poke32(kDataBase + 8, kWord2);
}

struct LoadCase {
    const char* name;
    std::uint32_t instruction;
    std::uint32_t r1, r2;
    std::uint32_t r0Out, r1Out;
};

class Loads : public CoreTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(Loads, ValueAndBase) {
    const LoadCase& c = GetParam();
    PresetWords(mem);
    cpu.SetReg(1, c.r1);
    cpu.SetReg(2, c.r2);
    RunArm({c.instruction});
    EXPECT_EQ(cpu.Reg(0), c.r0Out);
    EXPECT_EQ(cpu.Reg(1), c.r1Out);
}

INSTANTIATE_TEST_SUITE_P(
    SingleAndHalfword, Loads,
    ::testing::Values(
        LoadCase{"PreIndexedWritesBack", kLdrPreWb, kDataBase, 0, kWord1, kDataBase + 4},
        LoadCase{"PostIndexedLoadsThenWritesBack", kLdrPost, kDataBase, 0, kWord0, kDataBase + 4},
        LoadCase{"UnalignedWordRotatesAddressedByteToBottom", kLdrOff1, kDataBase, 0, 0x11443322, kDataBase},
        LoadCase{"ByteFromItsLane", kLdrbOff1, kDataBase, 0, 0x22, kDataBase},
        LoadCase{"ScaledNegativeRegisterOffset", kLdrNegRegLsl2, kDataBase + 8, 1, kWord1, kDataBase + 8},
        LoadCase{"HalfwordUpperLane", kLdrhOff2, kDataBase, 0, 0x4433, kDataBase},
        LoadCase{"HalfwordOddAddressRotatesByAByte", kLdrhOff1, kDataBase, 0, 0x11000022, kDataBase},
        LoadCase{"SignedByteExtends", kLdrsbOff3, kDataBase + 4, 0, 0xFFFFFF88, kDataBase + 4},
        LoadCase{"SignedHalfwordExtends", kLdrshOff2, kDataBase + 4, 0, 0xFFFF8877, kDataBase + 4},
        LoadCase{"SignedHalfwordOddAddressLoadsSignedByte", kLdrshOff1, kDataBase + 6, 0, 0xFFFFFF88, kDataBase + 6},
        LoadCase{"LdmBaseInListLoadedValueWinsOverWriteback", kLdmiaWbR0R1, kDataBase, 0, kWord0, kWord1}),
    [](const auto& info) { return info.param.name; });

// Block transfers ignore address bits 1:0 and never rotate, unlike LDR.
TEST_F(CoreTest, LdmFromUnalignedBaseLoadsWholeWords) {
    constexpr std::uint32_t kLdmR2R3 = 0xE891000C;  // LDMIA r1, {r2, r3}
    mem.Poke32(kDataBase, kWord0);
    mem.Poke32(kDataBase + 4, kWord1);
    cpu.SetReg(1, kDataBase + 2);
    RunArm({kLdmR2R3});
    EXPECT_EQ(cpu.Reg(2), kWord0);
    EXPECT_EQ(cpu.Reg(3), kWord1);
}

TEST_F(CoreTest, LdmdaLoadsLowestRegisterFromLowestAddress) {
    mem.Poke32(kDataBase + 4, kWord1);
    mem.Poke32(kDataBase + 8, kWord2);
    cpu.SetReg(1, kDataBase + 8);
    RunArm({kLdmdaWbR2R3});
    EXPECT_EQ(cpu.Reg(2), kWord1);
    EXPECT_EQ(cpu.Reg(3), kWord2);
    EXPECT_EQ(cpu.Reg(1), kDataBase);
}

struct StoreCase {
    const char* name;
    std::uint32_t instruction;
    std::uint32_t r0, r1, r2;
    std::uint32_t words[3];  // at kDataBase, + 4, + 8 (preset to kWord0..2)
    std::uint32_t r1Out;
};

class Stores : public CoreTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(Stores, MemoryAndBase) {
    const StoreCase& c = GetParam();
    PresetWords(mem);
    cpu.SetReg(0, c.r0);
    cpu.SetReg(1, c.r1);
    cpu.SetReg(2, c.r2);
    RunArm({c.instruction});
    for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(mem.Word(kDataBase + 4 * i), c.words[i]) << "word " << i;
    EXPECT_EQ(cpu.Reg(1), c.r1Out);
}

constexpr std::uint32_t kStrBasePost = 0xE4811004;  // STR r1, [r1], #4
constexpr std::uint32_t kStrhOff2 = 0xE1C120B2;     // STRH r2, [r1, #2]
constexpr std::uint32_t kStrbOff1 = 0xE5C12001;     // STRB r2, [r1, #1]
constexpr std::uint32_t kStmiaR0R1R2 = 0xE8A10007;  // STMIA r1!, {r0, r1, r2}
constexpr std::uint32_t kStmiaR1R2 = 0xE8A10006;    // STMIA r1!, {r1, r2}
constexpr std::uint32_t kStmdbR0R2 = 0xE9210005;    // STMDB r1!, {r0, r2}

INSTANTIATE_TEST_SUITE_P(
    WritebackRules, Stores,
    ::testing::Values(
        StoreCase{
            "StrOfBaseStoresOriginalValue", kStrBasePost, 0, kDataBase, 0, {kDataBase, kWord1, kWord2}, kDataBase + 4},
        StoreCase{
            "StrhStoresLowHalfInItsLane", kStrhOff2, 0, kDataBase, 0xAABBCCDD, {0xCCDD2211, kWord1, kWord2}, kDataBase},
        StoreCase{
            "StrbStoresLowByteInItsLane", kStrbOff1, 0, kDataBase, 0xAABBCCDD, {0x4433DD11, kWord1, kWord2}, kDataBase},
        StoreCase{"StmBaseNotFirstStoresWrittenBackBase",
                  kStmiaR0R1R2,
                  0xA,
                  kDataBase,
                  0xC,
                  {0xA, kDataBase + 12, 0xC},
                  kDataBase + 12},
        StoreCase{
            "StmBaseFirstStoresOriginalBase", kStmiaR1R2, 0, kDataBase, 0xC, {kDataBase, 0xC, kWord2}, kDataBase + 8},
        StoreCase{"StmdbStoresAscendingBelowBase", kStmdbR0R2, 0xA, kDataBase + 8, 0xC, {0xA, 0xC, kWord2}, kDataBase}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, StmOfR15StoresAddressPlus12) {
    constexpr std::uint32_t kStmibR0Pc = 0xE9818001;  // STMIB r1, {r0, pc}
    constexpr std::uint32_t kStrPc = 0xE581F000;      // STR pc, [r1]
    cpu.SetReg(1, kDataBase);
    RunArm({kNop, kStmibR0Pc, kStrPc});
    EXPECT_EQ(mem.Word(kDataBase + 8), kProgramBase + 4 + 12);
    EXPECT_EQ(mem.Word(kDataBase), kProgramBase + 8 + 12);
}

// S bit without r15: the User bank is transferred from an exception mode.
TEST_F(CoreTest, StmAndLdmWithSBitUseUserBank) {
    constexpr std::uint32_t kStmUserSpLr = 0xE8C16000;  // STMIA r1, {sp, lr}^
    constexpr std::uint32_t kLdmUserSpLr = 0xE8D16000;  // LDMIA r1, {sp, lr}^
    constexpr std::uint32_t kAddR1_8 = 0xE2811008;      // ADD r1, r1, #8
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Supervisor) | sim::psr::kI | sim::psr::kF);
    cpu.SetBankedReg(sim::Mode::User, 13, 0x1111);
    cpu.SetBankedReg(sim::Mode::User, 14, 0x2222);
    cpu.SetReg(13, 0x5555);
    cpu.SetReg(14, 0x6666);
    mem.Poke32(kDataBase + 8, 0x7777);
    mem.Poke32(kDataBase + 12, 0x8888);
    cpu.SetReg(1, kDataBase);
    RunArm({kStmUserSpLr, kAddR1_8, kLdmUserSpLr});
    EXPECT_EQ(mem.Word(kDataBase), 0x1111u);
    EXPECT_EQ(mem.Word(kDataBase + 4), 0x2222u);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::User, 13), 0x7777u);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::User, 14), 0x8888u);
    EXPECT_EQ(cpu.Reg(13), 0x5555u);
    EXPECT_EQ(cpu.Reg(14), 0x6666u);
}

TEST_F(CoreTest, LdmWithPcAndSBitRestoresCpsr) {
    constexpr std::uint32_t kLdmR0PcRestore = 0xE8D18001;  // LDMIA r1, {r0, pc}^
    constexpr std::uint32_t kTarget = 0x3000;
    constexpr std::uint32_t kUserZ = static_cast<std::uint32_t>(sim::Mode::User) | sim::psr::kZ;
    mem.Poke32(kTarget, kBranchSelf);
    mem.Poke32(kDataBase, 0xABCD);
    mem.Poke32(kDataBase + 4, kTarget);
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::Irq) | sim::psr::kI);
    cpu.SetSpsr(sim::Mode::Irq, kUserZ);
    cpu.SetReg(1, kDataBase);
    Arm(kProgramBase, {kLdmR0PcRestore});
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, kTarget, 10));
    EXPECT_EQ(cpu.Cpsr(), kUserZ);
    EXPECT_EQ(cpu.Reg(0), 0xABCDu);
}

TEST_F(CoreTest, SwapExchangesRegisterAndMemory) {
    constexpr std::uint32_t kSwp = 0xE1010092;      // SWP r0, r2, [r1]
    constexpr std::uint32_t kSwpb = 0xE1410092;     // SWPB r0, r2, [r1]
    constexpr std::uint32_t kAddR1_4 = 0xE2811004;  // ADD r1, r1, #4
    mem.Poke32(kDataBase, kWord0);
    mem.Poke32(kDataBase + 4, kWord1);
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(2, 0xA5A5A5A5);
    RunArm({kSwp, kAddR1_4, kSwpb});
    EXPECT_EQ(mem.Word(kDataBase), 0xA5A5A5A5u);
    EXPECT_EQ(mem.Word(kDataBase + 4), 0x887766A5u);
    EXPECT_EQ(cpu.Reg(0), 0x55u);
}

// ---- data aborts: the ARM7TDMI's base-updated model ------------------------

constexpr std::uint32_t kUnmapped = 0x00200000;  // beyond the 1 MiB of RAM
constexpr std::uint32_t kRamEnd = sim::Memory::kDefaultRamSize;
constexpr std::uint32_t kDataAbortVector = 0x10;

class DataAbort : public CoreTest {
protected:
    void SetUp() override {
        mem.Poke32(kDataAbortVector, kBranchSelf);
        cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::System) | sim::psr::kC);
    }
    void RunToAbort(std::initializer_list<std::uint32_t> words) {
        Arm(kProgramBase, words);
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.RunUntil(mem, kDataAbortVector, 20));
        EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(sim::Mode::Abort));
        EXPECT_EQ(cpu.Spsr(sim::Mode::Abort), static_cast<std::uint32_t>(sim::Mode::System) | sim::psr::kC);
    }
};

TEST_F(DataAbort, LdrKeepsDestinationWritesBackBaseLinkIsAddressPlus8) {
    cpu.SetReg(0, 0x1234);
    cpu.SetReg(1, kUnmapped);
    RunToAbort({kNop, kLdrPreWb});
    EXPECT_EQ(cpu.Reg(0), 0x1234u);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::System, 1), kUnmapped + 4);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::Abort, 14), kProgramBase + 4 + 8);
}

TEST_F(DataAbort, LdmStopsRegisterWritesAndBaseEndsWrittenBack) {
    constexpr std::uint32_t kLdmR0R1R2R3 = 0xE8B1000F;  // LDMIA r1!, {r0, r1, r2, r3}
    mem.Poke32(kRamEnd - 8, 0xAAAA);
    mem.Poke32(kRamEnd - 4, 0xBBBB);
    cpu.SetReg(1, kRamEnd - 8);
    cpu.SetReg(2, 0x2222);
    cpu.SetReg(3, 0x3333);
    RunToAbort({kLdmR0R1R2R3});
    EXPECT_EQ(cpu.Reg(0), 0xAAAAu);
    EXPECT_EQ(cpu.Reg(1), kRamEnd + 8);  // loaded 0xBBBB, reverted to the written-back base
    EXPECT_EQ(cpu.Reg(2), 0x2222u);
    EXPECT_EQ(cpu.Reg(3), 0x3333u);
}

TEST_F(DataAbort, LdmWithPcAbortedKeepsPc) {
    constexpr std::uint32_t kLdmR0Pc = 0xE8918001;  // LDMIA r1, {r0, pc}
    cpu.SetReg(1, kRamEnd - 4);
    mem.Poke32(kRamEnd - 4, 0xAAAA);
    RunToAbort({kLdmR0Pc});
    EXPECT_EQ(cpu.BankedReg(sim::Mode::Abort, 14), kProgramBase + 8);
}

TEST_F(DataAbort, SwapAbortedOnReadNeverWrites) {
    constexpr std::uint32_t kSwp = 0xE1010092;  // SWP r0, r2, [r1]
    cpu.SetReg(0, 0x1234);
    cpu.SetReg(1, kUnmapped);
    RunToAbort({kSwp});
    EXPECT_EQ(cpu.Reg(0), 0x1234u);
    EXPECT_EQ(mem.Count(sim::AccessKind::Write), 0u);
}

TEST_F(DataAbort, StmAbortKeepsWrittenBackBase) {
    cpu.SetReg(1, kRamEnd - 4);
    RunToAbort({kStmiaR1R2});
    EXPECT_EQ(cpu.Reg(1), kRamEnd + 4);
    EXPECT_EQ(mem.Word(kRamEnd - 4), kRamEnd - 4);  // the first transfer completed
}

}  // namespace
}  // namespace simtest
