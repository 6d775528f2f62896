// The board's two reset lines: nSRST resets the core and the peripherals
// (the IRQ timer) but leaves the EmbeddedICE and the TAP as they were;
// nTRST resets the TAP and the EmbeddedICE.
#include <gtest/gtest.h>

#include "sim/dev/irq_timer.h"
#include "sim/target/target.h"
#include "tests/common/bus_cycles.h"

namespace {

constexpr unsigned kWatchpoint0Address = 8;  // EmbeddedICE register 8
constexpr std::uint32_t kMarker = 0x12345678;

sim::TargetConfig WithTimer() {
    sim::TargetConfig c;
    c.irq_device = true;
    return c;
}

void StartTimer(sim::Target& board) {
    ASSERT_TRUE(board.Timer()->Write(testsupport::WriteCycle(IRQ_TIMER_BASE + IRQ_TIMER_PERIOD, 100)));
    ASSERT_TRUE(board.Timer()->Write(testsupport::WriteCycle(IRQ_TIMER_BASE + IRQ_TIMER_CTRL, IRQ_TIMER_CTRL_ENABLE)));
}

TEST(BoardReset, NsrstResetsCoreAndPeripheralsNotTheDebugLogic) {
    sim::Target board(WithTimer());
    StartTimer(board);
    board.Ice().WriteRegister(kWatchpoint0Address, kMarker);
    board.JtagTap().SetPins(false, true, false);
    board.JtagTap().SetPins(true, false, false);  // out of Test-Logic-Reset
    ASSERT_EQ(board.JtagTap().State(), sim::TapState::RunTestIdle);
    board.SetSrst(true);
    board.SetSrst(false);
    EXPECT_FALSE(board.Timer()->Enabled());
    EXPECT_EQ(board.Core().Pc(), 0u);
    EXPECT_EQ(board.Ice().ReadRegister(kWatchpoint0Address, {}), kMarker);
    EXPECT_EQ(board.JtagTap().State(), sim::TapState::RunTestIdle);
}

TEST(BoardReset, NtrstResetsTheTapAndTheDebugLogicNotTheTimer) {
    sim::Target board(WithTimer());
    StartTimer(board);
    board.Ice().WriteRegister(kWatchpoint0Address, kMarker);
    board.JtagTap().SetPins(false, true, false);
    board.JtagTap().SetPins(true, false, false);
    board.SetTrst(true);
    board.SetTrst(false);
    EXPECT_TRUE(board.Timer()->Enabled());
    EXPECT_EQ(board.Ice().ReadRegister(kWatchpoint0Address, {}), 0u);
    EXPECT_EQ(board.JtagTap().State(), sim::TapState::TestLogicReset);
}

}  // namespace
