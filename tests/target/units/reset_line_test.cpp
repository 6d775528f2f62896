// Reset-halt on each cable kind: where the cable wires nSRST the board is
// reset through the line and unit 0 stops the core at its first fetch, so
// the peripherals are back in their reset state; without the line the core
// is released at 0 with the reset CPSR and the peripherals are untouched.
// Either way the program at 0, which stores to memory in its first
// instructions, has not run.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/breakpoints.h"
#include "engine/halt_modes.h"
#include "engine/registers.h"
#include "engine/session.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "sim/dev/irq_timer.h"
#include "tests/common/bus_cycles.h"
#include "tests/common/little_endian.h"
#include "tests/target/memory/sim_session.h"

namespace {

using memtest::Board;

constexpr std::uint32_t kData = 0x9000;
constexpr std::uint32_t kStored = 0xA5;
constexpr std::uint32_t kTimerPeriod = 5000;

constexpr std::uint32_t kElsewhere = 0x8000;
constexpr std::uint32_t kSystemMode = 0xDF;  // System, IRQ and FIQ off

// At 0: stores 0xA5 to kData, then spins.
const std::vector<std::uint32_t> kStoreAtReset = {
    0xE3A01A09,  // MOV r1, #0x9000
    0xE3A000A5,  // MOV r0, #0xA5
    0xE5810000,  // STR r0, [r1]
    0xEAFFFFFE,  // B .
};
// Elsewhere: into System mode, then spins.
const std::vector<std::uint32_t> kIntoSystemMode = {
    0xE321F0DF,  // MSR CPSR_c, #0xDF
    0xEAFFFFFE,  // B .
};

using testsupport::LittleEndian;

struct CableCase {
    sim::CableKind cable;
    std::int32_t form;      // what command 105 reports
    bool peripheralsReset;  // the IRQ timer back to disabled, period 0
};
constexpr CableCase kCases[] = {
    {sim::CableKind::Adapter, engine::kResetHaltAtVector, false},
    {sim::CableKind::Wiggler, engine::kResetHaltLine, true},
    {sim::CableKind::ArmJtag, engine::kResetHaltLine, true},
    {sim::CableKind::Dlc5, engine::kResetHaltAtVector, false},
};

void TimerWrite(std::uint32_t reg, std::uint32_t value) {
    ASSERT_TRUE(Board().Timer()->Write(testsupport::WriteCycle(IRQ_TIMER_BASE + reg, value)));
}

TEST(ResetLine, ResetHaltStopsAtTheFirstInstructionWithTheBoardReset) {
    const CableCase* row = nullptr;
    for (const CableCase& c : kCases)
        if (c.cable == memtest::CableInForce()) row = &c;
    ASSERT_NE(row, nullptr);
    sim::TargetConfig config;
    config.irq_device = true;
    ASSERT_NO_FATAL_FAILURE(memtest::StartSession(config));
    memtest::Poke(0, LittleEndian(kStoreAtReset));
    memtest::Poke(kElsewhere, LittleEndian(kIntoSystemMode));
    memtest::Poke(kData, LittleEndian({0}));
    // The core elsewhere in another mode, the timer counting.
    ASSERT_EQ(engine::TargetSetPC(kElsewhere), engine::StateResult::kOk);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(2);
    ASSERT_EQ(engine::TargetStop(nullptr), engine::StopResult::kOk);
    ASSERT_EQ(Board().Core().Cpsr(), kSystemMode);
    ASSERT_NO_FATAL_FAILURE(TimerWrite(IRQ_TIMER_PERIOD, kTimerPeriod));
    ASSERT_NO_FATAL_FAILURE(TimerWrite(IRQ_TIMER_CTRL, IRQ_TIMER_CTRL_ENABLE));

    std::int32_t how = -1;
    ASSERT_EQ(engine::TargetResetHalt(&how), engine::AttachResult::kOk);
    EXPECT_EQ(how, row->form);
    EXPECT_TRUE(Board().Core().InDebug());
    EXPECT_EQ(Board().Core().Cpsr(), 0xD3u) << "Supervisor, IRQ and FIQ off, ARM state";
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegPc], 0u);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegCpsr], 0xD3u);
    EXPECT_EQ(Board().Mem().Word(kData), 0u) << "the store at 0 + 8 has not run";
    EXPECT_EQ(!Board().Timer()->Enabled() && Board().Timer()->Period() == 0, row->peripheralsReset);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, engine::HardwareBreakAddress()) << "unit 0 given back";
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);

    // And the program runs from there.
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(2);
    ASSERT_EQ(engine::TargetStop(nullptr), engine::StopResult::kOk);
    EXPECT_EQ(Board().Mem().Word(kData), kStored);
    memtest::ResetLibrary();
}

}  // namespace
