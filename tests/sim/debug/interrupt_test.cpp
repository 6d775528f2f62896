// Interrupts on the simulated target: the periodic timer's IRQ reaches the
// core only while EmbeddedICE's INTDIS is clear.
#include <gtest/gtest.h>

#include <string>

#include "firmware/known_values.h"
#include "sim/dev/irq_timer.h"
#include "sim/target/target.h"
#include "tests/sim/debug/debug_words.h"
#include "tests/sim/debug/ice_probe.h"

namespace {

using namespace simtest;  // JTAG codes, EmbeddedICE registers

sim::TargetConfig IrqLoop() {
    sim::TargetConfig c;
    c.irq_device = true;
    c.images.push_back({std::string(A7_FIRMWARE_DIR) + "/irq_loop.elf", 0});
    return c;
}

TEST(Interrupts, IntdisHoldsTheTimerIrqOffTheCore) {
    sim::Target target(IrqLoop());
    ASSERT_TRUE(target.LoadErrors().empty()) << target.LoadErrors();
    ASSERT_NE(target.Timer(), nullptr);
    simtest::IceProbe probe(target);

    target.AdvanceMs(2);  // 20 timer periods
    const std::uint32_t counted = target.Mem().Word(fw::kCounterAddr);
    EXPECT_GE(counted, 10u);

    probe.IceWrite(kDebugCtrl, kIntdis);
    target.AdvanceMs(2);
    const std::uint32_t held = target.Mem().Word(fw::kCounterAddr);
    EXPECT_LE(held, counted + 1);  // at most the one already being taken
    EXPECT_TRUE(target.Timer()->IrqLine());
    EXPECT_FALSE(target.IrqToCore());

    probe.IceWrite(kDebugCtrl, 0);
    target.AdvanceMs(2);
    EXPECT_GE(target.Mem().Word(fw::kCounterAddr), held + 10);
}

}  // namespace
