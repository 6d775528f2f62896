// Commands 111 and 112 against what the core did: a routine of the host's
// that changes low registers runs in the mode asked, answers r0..r3 and its
// PC, and leaves the program's registers (every bank), state and session as
// they were; the refusals change nothing.
#include "board_session.h"
#include "tools/common/routine_call.h"

namespace downloadtest {
namespace {

using simtest::Peek;

constexpr std::uint32_t kAt = 0x80000;
// B entry; done: B .; entry: ADD r0, r0, r1; MOV r7, #0x55; MRS r3, CPSR; B done
const std::vector<std::uint8_t> kRoutine = {0x00, 0x00, 0x00, 0xEA, 0xFE, 0xFF, 0xFF, 0xEA, 0x01, 0x00, 0x80, 0xE0,
                                            0x55, 0x70, 0xA0, 0xE3, 0x00, 0x30, 0x0F, 0xE1, 0xFA, 0xFF, 0xFF, 0xEA};
constexpr std::uint32_t kDone = kAt + 4;

struct ProgramCase {
    const char* name;
    std::uint32_t cpsr;
    std::uint32_t pc;
};
const ProgramCase kPrograms[] = {
    {"ARM program in SVC mode", 0xD3, 0x1000},
    {"Thumb program in system mode", 0x3F, 0x1002},
    {"stopped in abort mode", 0x97, 0x1000},
    {"stopped in user mode", 0x10, 0x1000},
    {"stopped in FIQ mode", 0xD1, 0x1000},
};

class RoutineCall : public IdleLoopSession {
protected:
    void StopProgram(const ProgramCase& c) {
        sim::TargetConfig config;
        config.cycles_per_access = 20;
        ASSERT_NO_FATAL_FAILURE(Begin(config));
        for (int r = 0; r < 13; ++r)
            ASSERT_TRUE(client.SetRegister("r" + std::to_string(r), 0x1000u * static_cast<std::uint32_t>(r) + 7));
        ASSERT_TRUE(client.SetRegister("cpsr", c.cpsr));
        ASSERT_TRUE(client.SetRegister("pc", c.pc));
        simtest::Poke(kAt, kRoutine);
        ASSERT_TRUE(client.SetHardwareBreak(kDone));
        before_ = AllRegisters(client);
        status_ = client.GetStatus().word;
    }
    std::vector<std::uint32_t> before_;
    std::uint32_t status_ = 0;
};

TEST_F(RoutineCall, RunsInItsModeAndLeavesTheProgramAsItWas) {
    for (const ProgramCase& c : kPrograms) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(StopProgram(c));
        const std::array<std::uint32_t, 5> in = {5, 7, 0, 0, 0};
        ASSERT_TRUE(tools::RoutineRun(client, kAt, 0xD3, &in));
        for (int i = 0; i < 100 && !client.GetStatus().dbgack(); ++i) {
        }
        ASSERT_TRUE(client.GetStatus().dbgack()) << "the routine reached its breakpoint";
        std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS> out{};
        ASSERT_TRUE(tools::RoutineEnd(client, 4, &out));
        EXPECT_EQ(out[0], 12u);
        EXPECT_EQ(out[3] & 0xFFu, 0xD3u) << "SVC mode, IRQ and FIQ masked, ARM state";
        EXPECT_EQ(out[4], kDone);
        EXPECT_EQ(AllRegisters(client), before_);
        EXPECT_EQ(client.GetStatus().word, status_) << "state and session as before";
        EXPECT_EQ(Peek(kAt, kRoutine.size()), kRoutine);
    }
}

TEST_F(RoutineCall, RefusalsChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(StopProgram(kPrograms[1]));
    std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS> out{};
    EXPECT_FALSE(tools::RoutineEnd(client, 4, &out)) << "no routine runs";
    EXPECT_FALSE(tools::RoutineRun(client, kAt + 2, 0xD3, nullptr)) << "unaligned entry";
    EXPECT_FALSE(tools::RoutineRun(client, kAt, 0x00, nullptr)) << "no such mode";
    tools::CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_ROUTINE_RUN);
    rec.Set32(JTAG_ROUTINE_ENTRY, kAt);
    rec.Set32(JTAG_ROUTINE_CPSR, 0xD3);
    rec.Set32(JTAG_ROUTINE_MASK, 0x100);
    EXPECT_EQ(client.Send(rec).Text(), "invalid parameters are used") << "r8 is banked";
    EXPECT_EQ(AllRegisters(client), before_);
    EXPECT_EQ(client.GetStatus().word, status_);
    const std::array<std::uint32_t, 5> in = {5, 7, 0, 0, 0};
    ASSERT_TRUE(tools::RoutineRun(client, kAt, 0xD3, &in));
    EXPECT_FALSE(tools::RoutineRun(client, kAt, 0xD3, &in)) << "one routine at a time";
    EXPECT_FALSE(tools::RoutineEnd(client, 5, &out)) << "r0..r3 at most";
    ASSERT_TRUE(tools::RoutineEnd(client, 1, &out));
    EXPECT_EQ(out[0], 12u);
    EXPECT_EQ(out[1], 0u) << "not read";
    EXPECT_EQ(out[4], kDone);
    EXPECT_EQ(AllRegisters(client), before_);
}

// A stop of the program (37) between the two ends the routine as the
// program's run: the registers are then what the core holds, and 112 has
// nothing to put back.
TEST_F(RoutineCall, AStopInBetweenEndsTheRoutine) {
    ASSERT_NO_FATAL_FAILURE(StopProgram(kPrograms[0]));
    const std::array<std::uint32_t, 5> in = {5, 7, 0, 0, 0};
    ASSERT_TRUE(tools::RoutineRun(client, kAt, 0xD3, &in));
    ASSERT_TRUE(client.Stop());
    std::vector<std::uint32_t> r0;
    ASSERT_TRUE(client.ReadRegisters({"r0", "r7"}, &r0));
    EXPECT_EQ(r0, (std::vector<std::uint32_t>{12, 0x55}));
    std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS> out{};
    EXPECT_FALSE(tools::RoutineEnd(client, 0, &out));
    ASSERT_TRUE(tools::RoutineRun(client, kAt, 0xD3, &in)) << "a new routine may start";
    ASSERT_TRUE(tools::RoutineEnd(client, 0, &out));
}

}  // namespace
}  // namespace downloadtest
