// Coprocessor register transfers on the core: MRC and MCR to coprocessor 14
// reach the EmbeddedICE's comms channel with the data sheet's cycle counts;
// every transfer nobody answers (another coprocessor, another CP14 register,
// a core without the comms channel) takes the undefined trap.
#include <string>

#include "sim/ice/embedded_ice.h"
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

constexpr std::uint32_t kMrcCtrlR2 = 0xEE102E10;  // MRC p14, 0, r2, c0, c0, 0
constexpr std::uint32_t kMrcCtrlPc = 0xEE10FE10;  // MRC p14, 0, r15, c0, c0, 0 (flags)
constexpr std::uint32_t kMrcDataR4 = 0xEE114E10;  // MRC p14, 0, r4, c1, c0, 0
constexpr std::uint32_t kMcrDataR3 = 0xEE013E10;  // MCR p14, 0, r3, c1, c0, 0
constexpr std::uint32_t kMcrDataPc = 0xEE01FE10;  // MCR p14, 0, r15, c1, c0, 0
constexpr std::uint32_t kMcrCtrlR3 = 0xEE003E10;  // MCR p14, 0, r3, c0, c0, 0 (read-only register)
constexpr std::uint32_t kMrcOpc1R2 = 0xEE302E10;  // MRC p14, 1, r2, c0, c0, 0
constexpr std::uint32_t kMrcCrmR2 = 0xEE102E11;   // MRC p14, 0, r2, c0, c1, 0
constexpr std::uint32_t kMrcP15R2 = 0xEE102F10;   // MRC p15, 0, r2, c0, c0, 0
constexpr std::uint32_t kMcrNeR3 = 0x1E013E10;    // MCRNE p14, 0, r3, c1, c0, 0
constexpr std::uint32_t kVersion = 0x10000000;    // comms control bits 31:28 = 0001
constexpr std::uint32_t kUndefVector = 0x04;

char Letter(sim::CycleType t) { return t == sim::CycleType::Internal ? 'I' : t == sim::CycleType::Fetch ? 'F' : 'D'; }

class CommsTransfer : public CoreTest {
protected:
    void SetUp() override {
        cpu.AttachCoprocessor(&ice);
        cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::User));
        mem.Poke32(kUndefVector, kBranchSelf);
    }
    // Runs to `instruction` at kProgramBase and records its cycles.
    std::string CyclesOf(std::uint32_t instruction) {
        StartAtFirst({instruction});
        return InstructionCycles(Letter, 16);
    }
    std::uint32_t DebuggerRead(unsigned reg) {
        ice.UpdateChain2(std::uint64_t{reg} << 32);
        return static_cast<std::uint32_t>(ice.CaptureChain2({}));
    }
    sim::EmbeddedIce ice;
};

TEST_F(CommsTransfer, ControlShowsVersionAndTheHandshakeBits) {
    EXPECT_EQ(CyclesOf(kMrcCtrlR2), "FII") << "MRC: 1S + 1C + 1I";
    EXPECT_EQ(cpu.Reg(2), kVersion);
    ice.WriteRegister(sim::kIceCommsData, 0x12345678);  // the debugger's word: R
    RunArm({kMrcCtrlR2});
    EXPECT_EQ(cpu.Reg(2), kVersion | 1);
    RunArm({kMrcDataR4, kMrcCtrlR2});
    EXPECT_EQ(cpu.Reg(4), 0x12345678u);
    EXPECT_EQ(cpu.Reg(2), kVersion) << "reading the data frees the register for the debugger";
    cpu.SetReg(3, 0xCAFEF00D);
    RunArm({kMcrDataR3, kMrcCtrlR2});
    EXPECT_EQ(cpu.Reg(2), kVersion | 2) << "W: a word waits for the debugger";
    EXPECT_EQ(DebuggerRead(sim::kIceCommsData), 0xCAFEF00Du);
    RunArm({kMrcCtrlR2});
    EXPECT_EQ(cpu.Reg(2), kVersion) << "the debugger took it";
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(sim::Mode::User))
        << "the channel works in User mode, without a trap";
}

TEST_F(CommsTransfer, McrTakesTwoCyclesAndStoresThePcPlusTwelve) {
    EXPECT_EQ(CyclesOf(kMcrDataR3), "FI") << "MCR: 1S + 1C";
    RunArm({kMcrDataPc});
    EXPECT_EQ(DebuggerRead(sim::kIceCommsData), kProgramBase + 12);
}

TEST_F(CommsTransfer, MrcToPcSetsOnlyTheFlags) {
    cpu.SetCpsr(static_cast<std::uint32_t>(sim::Mode::User) | sim::psr::kN | sim::psr::kZ);
    const std::uint32_t end = Arm(kProgramBase, {kMrcCtrlPc, kNop});
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, end, 4)) << "no branch: the PC is not written";
    EXPECT_EQ(cpu.Cpsr() & sim::psr::kFlagsMask, sim::psr::kV) << "NZCV = 0001 from the version field";
}

TEST_F(CommsTransfer, ConditionFailedTransferDoesNothing) {
    cpu.SetCpsr(cpu.Cpsr() | sim::psr::kZ);
    cpu.SetReg(3, 0x55);
    EXPECT_EQ(CyclesOf(kMcrNeR3), "F");
    EXPECT_EQ(DebuggerRead(sim::kIceCommsCtrl), kVersion);
}

struct TrapCase {
    const char* name;
    std::uint32_t instruction;
    bool attached;
};

class UnansweredTransfer : public CommsTransfer, public ::testing::WithParamInterface<TrapCase> {};

TEST_P(UnansweredTransfer, TakesTheUndefinedTrap) {
    const TrapCase& c = GetParam();
    if (!c.attached) cpu.AttachCoprocessor(nullptr);
    cpu.SetReg(2, 0x2222);
    cpu.SetReg(3, 0x3333);
    Arm(kProgramBase, {c.instruction});
    cpu.SetPc(kProgramBase);
    ASSERT_TRUE(cpu.RunUntil(mem, kUndefVector, 6));
    EXPECT_EQ(sim::psr::ModeBits(cpu.Cpsr()), static_cast<std::uint32_t>(sim::Mode::Undefined));
    EXPECT_EQ(cpu.Reg(14), kProgramBase + 4);
    EXPECT_EQ(cpu.BankedReg(sim::Mode::User, 2), 0x2222u);
    EXPECT_EQ(DebuggerRead(sim::kIceCommsCtrl), kVersion) << "nothing reached the channel";
}

INSTANTIATE_TEST_SUITE_P(Traps, UnansweredTransfer,
                         ::testing::Values(TrapCase{"OtherCoprocessor", kMrcP15R2, true},
                                           TrapCase{"OtherOpcode", kMrcOpc1R2, true},
                                           TrapCase{"OtherOperandRegister", kMrcCrmR2, true},
                                           TrapCase{"WriteToTheReadOnlyControl", kMcrCtrlR3, true},
                                           TrapCase{"NoCommsChannelFitted", kMrcCtrlR2, false},
                                           TrapCase{"NoCommsChannelFittedMcr", kMcrDataR3, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace simtest
