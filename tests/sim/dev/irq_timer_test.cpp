#include <gtest/gtest.h>

#include "sim/cpu/arm7tdmi.h"
#include "sim/dev/irq_timer.h"
#include "sim/mem/memory.h"
#include "tests/common/bus_cycles.h"

namespace {

using sim::BusCycle;
using sim::CycleType;
using sim::Mas;

constexpr std::uint32_t Reg(std::uint32_t offset) { return IRQ_TIMER_BASE + offset; }

class IrqTimerTest : public ::testing::Test {
protected:
    sim::Memory memory;
    sim::IrqTimer timer;
    sim::DeviceBus bus{memory, timer};

    bool Write(std::uint32_t address, std::uint32_t value, Mas mas = Mas::Word) {
        return bus.Write(testsupport::WriteCycle(address, value, mas));
    }
    std::uint32_t Read(std::uint32_t address) {
        BusCycle c = testsupport::ReadCycle(address);
        EXPECT_TRUE(bus.Read(c));
        return c.data;
    }
    void Start(std::uint32_t period) {
        ASSERT_TRUE(Write(Reg(IRQ_TIMER_PERIOD), period));
        ASSERT_TRUE(Write(Reg(IRQ_TIMER_CTRL), IRQ_TIMER_CTRL_ENABLE));
    }
};

TEST_F(IrqTimerTest, RaisesTheLineWhenThePeriodHasElapsed) {
    Start(100);
    timer.Tick(99);
    EXPECT_FALSE(timer.IrqLine());
    EXPECT_EQ(Read(Reg(IRQ_TIMER_COUNT)), 1u);
    timer.Tick(1);
    EXPECT_TRUE(timer.IrqLine());
    EXPECT_EQ(Read(Reg(IRQ_TIMER_STATUS)), std::uint32_t(IRQ_TIMER_STATUS_PENDING));
    EXPECT_EQ(Read(Reg(IRQ_TIMER_EXPIRED)), 1u);
    EXPECT_EQ(Read(Reg(IRQ_TIMER_COUNT)), 100u) << "reloads for the next period";
}

TEST_F(IrqTimerTest, LineStaysUpUntilAcknowledgedAndExpiriesKeepCounting) {
    Start(10);
    timer.Tick(35);
    EXPECT_TRUE(timer.IrqLine());
    EXPECT_EQ(timer.Expired(), 3u);
    EXPECT_EQ(Read(Reg(IRQ_TIMER_COUNT)), 5u);
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_ACK), 0));
    EXPECT_FALSE(timer.IrqLine());
    timer.Tick(4);
    EXPECT_FALSE(timer.IrqLine());
    timer.Tick(1);
    EXPECT_TRUE(timer.IrqLine());
    EXPECT_EQ(timer.Expired(), 4u);
}

TEST_F(IrqTimerTest, DisabledOrZeroPeriodNeverExpires) {
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_PERIOD), 5));
    timer.Tick(1000);
    EXPECT_FALSE(timer.IrqLine()) << "not enabled";
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_PERIOD), 0));
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_CTRL), IRQ_TIMER_CTRL_ENABLE));
    timer.Tick(1u << 20);
    EXPECT_FALSE(timer.IrqLine()) << "period 0";
    EXPECT_EQ(timer.Expired(), 0u);
}

TEST_F(IrqTimerTest, WritingThePeriodRestartsTheCount) {
    Start(50);
    timer.Tick(40);
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_PERIOD), 50));
    timer.Tick(40);
    EXPECT_FALSE(timer.IrqLine());
    timer.Tick(10);
    EXPECT_TRUE(timer.IrqLine());
}

TEST_F(IrqTimerTest, RegistersReadBackAndUnusedWordsReadZero) {
    Start(1234);
    EXPECT_EQ(Read(Reg(IRQ_TIMER_CTRL)), std::uint32_t(IRQ_TIMER_CTRL_ENABLE));
    EXPECT_EQ(Read(Reg(IRQ_TIMER_PERIOD)), 1234u);
    EXPECT_EQ(Read(Reg(IRQ_TIMER_ACK)), 0u);
    EXPECT_EQ(Read(Reg(0x800)), 0u);
    ASSERT_TRUE(Write(Reg(IRQ_TIMER_EXPIRED), 99)) << "read-only words ignore writes";
    EXPECT_EQ(timer.Expired(), 0u);
}

TEST_F(IrqTimerTest, ByteAndHalfwordAccessesAbort) {
    for (Mas mas : {Mas::Byte, Mas::Half}) {
        EXPECT_FALSE(Write(Reg(IRQ_TIMER_PERIOD), 7, mas));
        BusCycle c;
        c.type = CycleType::Read;
        c.address = Reg(IRQ_TIMER_PERIOD);
        c.mas = mas;
        EXPECT_FALSE(bus.Read(c));
    }
    EXPECT_EQ(timer.Period(), 0u);
}

TEST_F(IrqTimerTest, EverythingOutsideTheWindowGoesToMemory) {
    ASSERT_TRUE(Write(0x1000, 0xCAFEF00D));
    EXPECT_EQ(memory.Word(0x1000), 0xCAFEF00Du);
    EXPECT_EQ(Read(0x1000), 0xCAFEF00Du);
    BusCycle beyond;
    beyond.type = CycleType::Read;
    beyond.address = IRQ_TIMER_BASE + IRQ_TIMER_WINDOW;
    EXPECT_FALSE(bus.Read(beyond)) << "unmapped, as memory answers it";
    EXPECT_EQ(memory.Count(sim::AccessKind::Write), 1u) << "timer writes never reach memory";
}

// The core sees the line: with IRQ enabled it takes the vector once the
// period has elapsed.
TEST_F(IrqTimerTest, CoreTakesTheIrqVectorWhenTheLineRises) {
    constexpr std::uint32_t kBranchSelf = 0xEAFFFFFE;  // B .
    constexpr std::uint32_t kSvcIrqOn = 0x00000053;    // SVC mode, I clear, F set
    constexpr std::uint32_t kIrqVector = 0x18;
    constexpr std::uint32_t kLoop = 0x100;
    memory.Poke32(kLoop, kBranchSelf);
    memory.Poke32(kIrqVector, kBranchSelf);
    sim::Arm7tdmi core;
    core.SetCpsr(kSvcIrqOn);
    core.SetPc(kLoop);
    Start(200);
    std::uint64_t last = core.Cycles();
    bool taken = false;
    for (int i = 0; i < 400 && !taken; ++i) {
        core.RunCycles(bus, 1);
        timer.Tick(core.Cycles() - last);
        last = core.Cycles();
        core.SetIrq(timer.IrqLine());
        taken = core.Pc() == kIrqVector;
    }
    ASSERT_TRUE(taken);
    EXPECT_GE(core.Cycles(), 200u);
    EXPECT_EQ(core.Cpsr() & 0x1Fu, 0x12u) << "IRQ mode";
    EXPECT_EQ(core.BankedReg(sim::Mode::Irq, 14), kLoop + 4);
}

}  // namespace
