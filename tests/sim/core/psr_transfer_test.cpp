// MRS and MSR: field masks, immediate and register forms, the User-mode
// restriction to the flags, SPSR access, and mode switches with their banks.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

using sim::Mode;

constexpr std::uint32_t kMsrCpsrCImmSvc = 0xE321F0D3;  // MSR CPSR_c, #0xD3 (Supervisor, I, F)
constexpr std::uint32_t kMsrCpsrFcR0 = 0xE129F000;     // MSR CPSR_fc, r0
constexpr std::uint32_t kMsrCpsrFImm = 0xE328F20F;     // MSR CPSR_f, #0xF0000000
constexpr std::uint32_t kMsrCpsrCR0 = 0xE121F000;      // MSR CPSR_c, r0
constexpr std::uint32_t kMsrSpsrAllR0 = 0xE16FF000;    // MSR SPSR_fsxc, r0
constexpr std::uint32_t kMrsR1Spsr = 0xE14F1000;       // MRS r1, SPSR
constexpr std::uint32_t kMrsR2Cpsr = 0xE10F2000;       // MRS r2, CPSR

constexpr std::uint32_t M(Mode m) { return static_cast<std::uint32_t>(m); }

struct MsrCase {
    const char* name;
    std::uint32_t cpsrIn;
    std::uint32_t instruction;
    std::uint32_t r0;
    std::uint32_t cpsrOut;
};

class Msr : public CoreTest, public ::testing::WithParamInterface<MsrCase> {};

TEST_P(Msr, WritesOnlyTheFieldsItMayWrite) {
    const MsrCase& c = GetParam();
    cpu.SetCpsr(c.cpsrIn);
    cpu.SetReg(0, c.r0);
    RunArm({c.instruction, kMrsR2Cpsr});
    EXPECT_EQ(cpu.Cpsr(), c.cpsrOut);
    EXPECT_EQ(cpu.Reg(2), c.cpsrOut);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, Msr,
    ::testing::Values(
        MsrCase{"ControlImmediateSwitchesMode", M(Mode::System), kMsrCpsrCImmSvc, 0, 0xD3},
        MsrCase{"FlagsImmediateLeavesControl", M(Mode::System), kMsrCpsrFImm, 0, 0xF0000000 | M(Mode::System)},
        MsrCase{"FlagsAndControlFromRegister", M(Mode::System), kMsrCpsrFcR0, 0x600000D2, 0x600000D2},
        MsrCase{"UserModeWritesOnlyTheFlags", M(Mode::User), kMsrCpsrFcR0, 0x800000D3, 0x80000000 | M(Mode::User)},
        MsrCase{"TBitIsNotWritable", M(Mode::System), kMsrCpsrCR0, 0x20 | M(Mode::System), M(Mode::System)}),
    [](const auto& info) { return info.param.name; });

TEST_F(CoreTest, MsrSpsrAndMrsSpsrUseTheCurrentModesSpsr) {
    cpu.SetCpsr(M(Mode::Undefined) | sim::psr::kI);
    cpu.SetReg(0, 0x9000001F);
    RunArm({kMsrSpsrAllR0, kMrsR1Spsr});
    EXPECT_EQ(cpu.Spsr(Mode::Undefined), 0x9000001Fu);
    EXPECT_EQ(cpu.Reg(1), 0x9000001Fu);
    EXPECT_EQ(cpu.Spsr(Mode::Supervisor), 0u);
}

TEST_F(CoreTest, ModeSwitchByMsrBanksStackPointers) {
    cpu.SetCpsr(M(Mode::System));
    cpu.SetReg(13, 0x1111);
    cpu.SetBankedReg(Mode::Supervisor, 13, 0x2222);
    RunArm({kMsrCpsrCImmSvc});
    EXPECT_EQ(cpu.Reg(13), 0x2222u);
    EXPECT_EQ(cpu.BankedReg(Mode::User, 13), 0x1111u);
}

}  // namespace
}  // namespace simtest
