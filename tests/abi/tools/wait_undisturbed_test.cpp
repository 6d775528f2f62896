// A program watched by a tool runs as it would undisturbed: the board runs
// at its own clock in real time while the tool polls the status word (with
// its back-off), and neither the polls nor the real-time catch-up take
// cycles from the core or give them to the timer alone.
//
// The program (irq_loop) spins counting r4 while the timer interrupts it
// every FW_IRQ_LOOP_PERIOD cycles and its handler counts the interrupts in
// the counter word. Stopped after a while of polling, the pair (interrupts,
// r4) must be one that the same program, run cycle by cycle on a board of
// its own with nobody looking, passes through.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "arm7jtag/arm7jtag.h"
#include "firmware/known_values.h"
#include "platform/sim/sim_binding.h"
#include "sim/dev/irq_timer_regs.h"
#include "tests/common/board_session.h"
#include "tests/common/library_reset.h"
#include "tests/common/sim_helpers.h"
#include "tools/common/jtag_client.h"
#include "tools/common/poll_backoff.h"

namespace {

constexpr int kWatchMs = 30;
constexpr unsigned kSpinRegister = 4;

sim::TargetConfig IrqLoopBoard() {
    sim::TargetConfig config;
    config.irq_device = true;
    config.images.push_back({std::string(A7_FIRMWARE_DIR) + "/irq_loop.elf", 0});
    return config;
}

std::uint32_t Interrupts(sim::Target& board) {
    std::uint32_t v = 0;
    EXPECT_TRUE(board.Mem().Peek32(fw::kCounterAddr, v));
    return v;
}

// r4 when the undisturbed program counts interrupt `count`, and when it
// counts the next: a program stopped while `count` is shown lies between.
void UndisturbedSpan(std::uint32_t count, std::uint32_t* first, std::uint32_t* last) {
    sim::Target board(IrqLoopBoard());
    ASSERT_EQ(board.LoadErrors(), "");
    board.SetSrst(false);
    constexpr std::uint64_t kBudget = 100000000;
    std::uint64_t cycles = 0;
    while (Interrupts(board) < count && ++cycles < kBudget) board.RunSystemCycles(1);
    *first = board.Core().Reg(kSpinRegister);
    while (Interrupts(board) == count && ++cycles < kBudget) board.RunSystemCycles(1);
    *last = board.Core().Reg(kSpinRegister);
    ASSERT_LT(cycles, kBudget);
}

class RealTimeWait : public testsupport::BoardSession {};

TEST_F(RealTimeWait, AWatchedProgramRunsAsIfNobodyLooked) {
    platform::simbind::BindingConfig binding;
    binding.target = IrqLoopBoard();
    binding.real_time = true;
    ASSERT_NO_FATAL_FAILURE(Begin(binding));
    // The core ran the program from reset until the attach: its timer is
    // stopped and its count cleared, so that it starts again as on a fresh
    // board.
    const std::uint32_t zero = 0, one = 1;
    ASSERT_TRUE(client.WriteMemory(IRQ_TIMER_BASE + IRQ_TIMER_CTRL, &zero, 4, false));
    ASSERT_TRUE(client.WriteMemory(IRQ_TIMER_BASE + IRQ_TIMER_ACK, &one, 4, false));
    ASSERT_TRUE(client.WriteMemory(fw::kCounterAddr, &zero, 4, false));
    ASSERT_TRUE(client.SetRegister("pc", 0));
    ASSERT_TRUE(client.Run());
    // The tools' wait: status word, then a sleep that backs off.
    tools::PollBackoff backoff;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatchMs);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_FALSE(client.GetStatus().dbgack());
        std::this_thread::sleep_for(std::chrono::milliseconds(backoff.Next()));
    }
    ASSERT_TRUE(client.Stop());
    sim::Target& board = simtest::Board();
    const std::uint32_t count = Interrupts(board);
    const std::uint32_t spun = board.Core().Reg(kSpinRegister);
    testsupport::ResetLibraryForTest();
    ASSERT_GT(count, 0u) << "the program ran while the tool waited";

    std::uint32_t first = 0, last = 0;
    ASSERT_NO_FATAL_FAILURE(UndisturbedSpan(count, &first, &last));
    EXPECT_GE(spun, first) << count << " interrupts";
    EXPECT_LE(spun, last) << count << " interrupts";
}

}  // namespace
