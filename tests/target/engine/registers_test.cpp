// Registers by index, by name and by bank on a program that leaves known
// values in every mode's registers and then spins in svc mode.
#include "engine_target.h"

#include <cstring>
#include <string>

#include "banks.h"
#include "user_spin.h"
#include "engine/memory.h"
#include "engine/state.h"
#include "host/regnames.h"

namespace {

using enginetest::Board;
using enginetest::EngineTarget;
namespace prog = prog_banks;

constexpr std::uint32_t kUsr = 0x10, kFiq = 0x11, kIrq = 0x12, kSvc = 0x13, kAbt = 0x17, kUnd = 0x1B;

sim::Mode ModeOf(std::uint32_t mode) { return static_cast<sim::Mode>(mode); }

class RegistersTest : public EngineTarget {
protected:
    void SetUp() override {
        Boot(prog::kImage);
        OpenAndAttach();
        ASSERT_NO_FATAL_FAILURE(RunAndStop());
        ASSERT_EQ(Board().Core().Cpsr() & 0x1F, kSvc);
    }

    // What the board holds in `mode`'s register `index` (0 the mode the
    // core stopped in), read from the simulated core itself.
    static std::uint32_t OnBoard(std::uint32_t mode, std::uint32_t index) {
        const sim::Arm7tdmi& core = Board().Core();
        const std::uint32_t m = mode ? mode : kSvc;
        if (index == 15) return engine::g_regSnapshot[15];  // the resume PC, not the debug fetch address
        if (index == 16) return core.Cpsr();
        if (index == 17) return core.Spsr(ModeOf(m));
        return core.BankedReg(ModeOf(m), index);
    }

    static std::uint32_t ByName(const char* name) {
        const host::RegRow* row = host::FindRegByName(name);
        EXPECT_NE(row, nullptr) << name;
        std::uint32_t value = 0;
        EXPECT_EQ(engine::TargetReadReg(row->mode, static_cast<int>(row->index), &value, 1), engine::RegResult::kOk)
            << name;
        return value;
    }

};

TEST_F(RegistersTest, EveryTableRowReadsTheBoardsRegister) {
    int rows = 0;
    for (const host::RegRow* row = host::g_regTable; row->name; ++row, ++rows) {
        std::uint32_t value = 0;
        ASSERT_EQ(engine::TargetReadReg(row->mode, static_cast<int>(row->index), &value, 1), engine::RegResult::kOk)
            << row->name;
        EXPECT_EQ(value, OnBoard(row->mode, row->index)) << row->name;
    }
    EXPECT_EQ(rows, host::kRegTableRows);
    // Values the program itself put there.
    EXPECT_EQ(ByName("r9_fiq"), 0xF1F10009u);
    EXPECT_EQ(ByName("spsr_irq"), 0x40000012u);
    EXPECT_EQ(ByName("R13_UND"), 0xFBFB000Du);
    EXPECT_EQ(ByName("r12_usr"), 0x1010000Cu);
    EXPECT_EQ(ByName("sp"), 0xF3F3000Du);
    EXPECT_EQ(ByName("spsr"), 0x30000013u);
    EXPECT_EQ(ByName("  r3\t"), 0xA0A00003u);
    EXPECT_EQ(ByName("r0_usr"), 0xA0A00000u);
}

TEST_F(RegistersTest, BanksGiveTheProgramsBankedValues) {
    struct Case {
        const char* keyword;
        std::vector<std::uint32_t> words;
    };
    const Case cases[] = {
        // clang-format off
        {"irq", {0xF2F2000D, 0xF2F2000E, 0x40000012}},
        {"FIQ", {0xF1F10008, 0xF1F10009, 0xF1F1000A, 0xF1F1000B, 0xF1F1000C, 0xF1F1000D, 0xF1F1000E, 0x20000011}},
        {"svc", {0xF3F3000D, 0xF3F3000E, 0x30000013}},
        {"abt", {0xF7F7000D, 0xF7F7000E, 0x80000017}},
        {"und", {0xFBFB000D, 0xFBFB000E, 0x1000001B}},
        // clang-format on
    };
    for (const Case& c : cases) {
        const host::RegReadResult r = host::ReadRegBank(c.keyword);
        ASSERT_EQ(r.code, engine::RegResult::kOk) << c.keyword;
        EXPECT_EQ(std::vector<std::uint32_t>(r.words, r.words + r.count), c.words) << c.keyword;
    }
    // The core is back in the mode it stopped in.
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, kSvc);

    const host::RegReadResult usr = host::ReadRegBank("USR");
    const host::RegReadResult cur = host::ReadRegBank("cur");
    ASSERT_EQ(usr.code, engine::RegResult::kOk);
    ASSERT_EQ(cur.code, engine::RegResult::kOk);
    ASSERT_EQ(usr.count, 17);
    ASSERT_EQ(cur.count, 18);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(cur.words[i], usr.words[i]) << i;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(usr.words[i], 0xA0A00000u + static_cast<std::uint32_t>(i));
    EXPECT_EQ(cur.words[17], 0x30000013u);  // the svc SPSR, read live
    EXPECT_EQ(host::ReadRegBank(" usr").code, engine::RegResult::kErrParam);
    EXPECT_EQ(host::ReadRegBank("sys").code, engine::RegResult::kErrParam);
}

TEST_F(RegistersTest, ReadingLowRegistersThroughAModeAnswersTheProgramsValue) {
    // A bank read leaves the switch's CPSR in the core's r0...
    ASSERT_EQ(host::ReadRegBank("irq").code, engine::RegResult::kOk);
    // ...but r0..r7 are the same in every mode: the program's r0 it is.
    EXPECT_EQ(ByName("r0_usr"), 0xA0A00000u);
    std::uint32_t r0 = 0;
    ASSERT_EQ(engine::TargetReadReg(kFiq, 0, &r0, 0), engine::RegResult::kOk);
    EXPECT_EQ(r0, 0xA0A00000u);
    // And the next run restores it to the program.
    RunAndStop();
    EXPECT_EQ(Board().Core().Reg(0), 0xA0A00000u);
}

TEST_F(RegistersTest, WritesByNameSurviveARun) {
    struct Case {
        const char* name;
        std::uint32_t mode;  // where to look on the board
        unsigned index;
        std::uint32_t value;
    };
    const Case cases[] = {
        // clang-format off
        {"r5", kSvc, 5, 0x5A5A0005},
        {"r13_svc", kSvc, 13, 0x00002000},    // the stopped mode's own register, named by mode
        {"r0_usr", kSvc, 0, 0x0BAD0000},      // not banked: the program's r0
        {"r9_usr", kUsr, 9, 0x99990009},      // shared by usr and svc
        {"r10_fiq", kFiq, 10, 0xF10F000A},    // banked away from svc
        {"lr_usr", kUsr, 14, 0x1E1E1E1E},
        {"r14_irq", kIrq, 14, 0x1E0E0E0E},
        {"spsr_abt", kAbt, 17, 0x20000017},
        // clang-format on
    };
    for (const Case& c : cases) ASSERT_EQ(host::SetRegByName(c.name, c.value), engine::RegResult::kOk) << c.name;

    RunAndStop();

    for (const Case& c : cases) {
        const sim::Arm7tdmi& core = Board().Core();
        const std::uint32_t onBoard =
            c.index == 17 ? core.Spsr(ModeOf(c.mode)) : core.BankedReg(ModeOf(c.mode), c.index);
        EXPECT_EQ(onBoard, c.value) << c.name;
    }
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, kSvc);
}

TEST_F(RegistersTest, CpsrWriteKeepsArmStateAndTheSnapshotFollows) {
    // N and Z set, T bit asked for: the core stays in ARM state.
    const std::uint32_t value = (Board().Core().Cpsr() | 0xC0000000u | 0x20u);
    ASSERT_EQ(host::SetRegByName("cpsr", value), engine::RegResult::kOk);
    EXPECT_EQ(Board().Core().Cpsr(), value & ~0x20u);
    EXPECT_EQ(engine::g_regSnapshot[16], value & ~0x20u);
    RunAndStop();
    EXPECT_FALSE(Board().Core().Thumb());
    EXPECT_EQ(Board().Core().Cpsr() & 0xF0000000u, 0xC0000000u);
}

// A CPSR write that changes the mode: the snapshot shows the new mode's
// banked registers, and a run leaves every mode's registers as they were.
TEST_F(RegistersTest, CpsrModeChangeSwapsTheBankedRegistersUnderTheSnapshot) {
    struct Case {
        std::uint32_t mode;
        std::uint32_t r8, r13, r14;  // the new mode's, as the program left them
    };
    const Case cases[] = {
        // clang-format off
        {kIrq, 0x10100008, 0xF2F2000D, 0xF2F2000E},
        {kFiq, 0xF1F10008, 0xF1F1000D, 0xF1F1000E},
        // clang-format on
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.mode);
        // A memory batch first, so the core's svc registers are scratch.
        std::uint8_t scratch[64];
        ASSERT_EQ(engine::ReadMemory(0, sizeof scratch, scratch), engine::ReadResult::kOk);
        const std::uint32_t cpsr = (Board().Core().Cpsr() & ~0x1Fu) | c.mode;
        ASSERT_EQ(host::SetRegByName("cpsr", cpsr), engine::RegResult::kOk);
        EXPECT_EQ(ByName("r8"), c.r8);
        EXPECT_EQ(ByName("sp"), c.r13);
        EXPECT_EQ(ByName("lr"), c.r14);
        EXPECT_EQ(ByName("r0"), 0xA0A00000u);

        RunAndStop();
        const sim::Arm7tdmi& core = Board().Core();
        EXPECT_EQ(core.Cpsr() & 0x1F, c.mode);
        EXPECT_EQ(core.BankedReg(ModeOf(c.mode), 13), c.r13);
        EXPECT_EQ(core.BankedReg(ModeOf(c.mode), 14), c.r14);
        EXPECT_EQ(core.BankedReg(ModeOf(kSvc), 13), 0xF3F3000Du);
        EXPECT_EQ(core.BankedReg(ModeOf(kSvc), 14), 0xF3F3000Eu);
        EXPECT_EQ(core.BankedReg(ModeOf(kUsr), 8), 0x10100008u);
        EXPECT_EQ(core.BankedReg(ModeOf(kFiq), 8), 0xF1F10008u);
        EXPECT_EQ(core.Reg(0), 0xA0A00000u);
    }
}

TEST_F(RegistersTest, PcNamesSetOnlyTheResumePointInAnyState) {
    for (const char* name : {"PC", "  pc  ", "Pc_Usr", "r15"}) {
        ASSERT_EQ(host::SetRegByName(name, prog::spin), engine::RegResult::kOk) << name;
        EXPECT_EQ(engine::g_regSnapshot[15], prog::spin) << name;
        engine::SetSnapshotPc(0);
    }
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    EXPECT_EQ(host::SetRegByName("pc", prog::spin), engine::RegResult::kOk);  // also while running
    EXPECT_EQ(host::SetRegByName("r3", 1), engine::RegResult::kErrState);
    EXPECT_EQ(host::SetRegByName("r3x", 1), engine::RegResult::kErrParam);
    std::uint32_t value = 0;
    EXPECT_EQ(engine::TargetReadReg(0, 3, &value, 1), engine::RegResult::kErrState);
}

TEST_F(RegistersTest, ListFormCountsAndErrors) {
    char names[19][host::kRegNameField] = {};
    for (int k = 0; k < 19; ++k) std::strcpy(names[k], k % 2 ? "SP" : "r13");
    EXPECT_EQ(host::ReadRegList(&names[0][0], 0).count, 0);
    EXPECT_EQ(host::ReadRegList(&names[0][0], -3).code, engine::RegResult::kOk);
    const host::RegReadResult eighteen = host::ReadRegList(&names[0][0], 18);
    ASSERT_EQ(eighteen.code, engine::RegResult::kOk);
    ASSERT_EQ(eighteen.count, 18);
    for (int k = 0; k < 18; ++k) EXPECT_EQ(eighteen.words[k], 0xF3F3000Du);
    EXPECT_EQ(host::ReadRegList(&names[0][0], 19).code, engine::RegResult::kErrParam);
    std::strcpy(names[1], "r16");
    const host::RegReadResult bad = host::ReadRegList(&names[0][0], 3);
    EXPECT_EQ(bad.code, engine::RegResult::kErrParam);
    EXPECT_EQ(bad.count, 0);
}

}  // namespace

namespace {

class UserModeTest : public enginetest::EngineTarget {
protected:
    void SetUp() override {
        Boot(prog_user_spin::kImage);
        OpenAndAttach();
        ASSERT_NO_FATAL_FAILURE(RunAndStop());
        ASSERT_EQ(Board().Core().Cpsr() & 0x1F, 0x10u);
    }
};

TEST_F(UserModeTest, EveryBankIsReachedAndTheCoreStaysInUserMode) {
    // In debug state the core leaves user mode for the access and comes back.
    std::uint32_t value = 0;
    ASSERT_EQ(engine::TargetReadReg(0x13, 13, &value, 1), engine::RegResult::kOk);
    EXPECT_EQ(value, 0x5AC0000Du);
    const host::RegReadResult svc = host::ReadRegBank("svc");
    ASSERT_EQ(svc.code, engine::RegResult::kOk);
    ASSERT_EQ(svc.count, 3);  // r13, r14, spsr
    EXPECT_EQ(svc.words[0], 0x5AC0000Du);
    EXPECT_EQ(svc.words[1], Board().Core().BankedReg(sim::Mode::Supervisor, 14));
    EXPECT_EQ(svc.words[2], Board().Core().Spsr(sim::Mode::Supervisor));
    const host::RegReadResult fiq = host::ReadRegBank("fiq");
    ASSERT_EQ(fiq.code, engine::RegResult::kOk);
    ASSERT_EQ(fiq.count, 8);  // r8..r14, spsr
    for (unsigned r = 8; r <= 14; ++r) EXPECT_EQ(fiq.words[r - 8], Board().Core().BankedReg(sim::Mode::Fiq, r)) << r;
    // A banked register of another mode is written where it lives.
    ASSERT_EQ(engine::TargetWriteReg(0x12, 14, 0x1CE0000E), engine::RegResult::kOk);
    EXPECT_EQ(Board().Core().BankedReg(sim::Mode::Irq, 14), 0x1CE0000Eu);
    // The user's own registers, by every name that reaches them.
    EXPECT_EQ(host::ReadRegBank("usr").words[13], 0x05E0000Du);
    ASSERT_EQ(engine::TargetReadReg(0x10, 13, &value, 1), engine::RegResult::kOk);
    EXPECT_EQ(value, 0x05E0000Du);
    EXPECT_EQ(Board().Core().BankedReg(sim::Mode::User, 13), 0x05E0000Du);
    // User mode has no SPSR.
    ASSERT_EQ(engine::TargetReadReg(0, 17, &value, 1), engine::RegResult::kOk);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, 0x10u);
}

// A CPSR write from user mode changes the mode (debug state allows it) and
// says so; mode bits the core does not implement are refused untouched.
TEST_F(UserModeTest, CpsrWriteLeavesUserModeOrIsRefused) {
    const auto sp = [] {
        std::uint32_t v = 0;
        EXPECT_EQ(engine::TargetReadReg(0, 13, &v, 1), engine::RegResult::kOk);
        return v;
    };
    const std::uint32_t user = Board().Core().Cpsr();
    ASSERT_EQ(host::SetRegByName("cpsr", (user & ~0x1Fu) | 0x0Bu), engine::RegResult::kErrParam);
    EXPECT_EQ(Board().Core().Cpsr(), user);
    EXPECT_EQ(engine::g_regSnapshot[16] & 0x1F, 0x10u);
    ASSERT_EQ(host::SetRegByName("cpsr", (user & ~0x1Fu) | 0x13u), engine::RegResult::kOk);
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, 0x13u);
    EXPECT_EQ(engine::g_regSnapshot[16] & 0x1F, 0x13u);
    EXPECT_EQ(sp(), 0x5AC0000Du) << "the snapshot shows the new mode's bank";
    ASSERT_EQ(host::SetRegByName("cpsr", user), engine::RegResult::kOk);
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, 0x10u);
    EXPECT_EQ(sp(), 0x05E0000Du);
}

}  // namespace
