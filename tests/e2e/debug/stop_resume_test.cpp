// Stop (37) and resume (36) of programs that never end: a tight loop that
// counts in a register and in memory, and a program that spends its time in
// an IRQ handler counting timer interrupts. Each stop lands wherever the
// program is; between stops the host reads registers and memory (which
// uses the core's registers as scratch), and the program must go on
// counting exactly as if it had never been stopped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_host.h"
#include "sim/dev/irq_timer.h"

namespace e2e {
namespace {

constexpr int kStops = 24;
constexpr std::size_t kUsrPcWord = 15, kUsrCpsrWord = 16, kUsrWords = 17;
constexpr unsigned kRegsBelowPc = 15;  // r0-r14; the PC is checked against the loop
// The loops are three instructions long: add, store, branch.
constexpr std::uint32_t kLoopInstructions = 3;

std::uint32_t Counter() { return ReadWords(fw::kCounterAddr, 1).at(0); }

// Polls between run and stop vary, so the stops land all over the loop.
int PollsBeforeStop(int stop) { return 1 + (stop * 7) % 13; }

struct Spinner {
    const char* program;
    unsigned counterReg;
    std::uint32_t cpsr;
    std::uint32_t (*value)(unsigned n);
};

std::uint32_t RegsArmUser(unsigned n) { return fw::RegsArmValue(fw::Bank::Usr, n); }

class TightLoopTest : public testing::TestWithParam<Spinner> {};

TEST_P(TightLoopTest, KeepsCountingAcrossStops) {
    const Spinner& p = GetParam();
    const Firmware fw = LoadFirmware(p.program);
    ASSERT_NO_FATAL_FAILURE(Prepare(fw));
    const std::uint32_t spin = fw.Addr("spin");
    const std::uint32_t step = fw.IsThumb("spin") ? kThumbStep : kArmStep;

    std::uint32_t previous = 0;
    for (int stop = 0; stop < kStops; ++stop) {
        SCOPED_TRACE(testing::Message() << fw.name << " stop " << stop);
        ASSERT_NO_FATAL_FAILURE(RunFor(PollsBeforeStop(stop)));
        const std::vector<std::uint32_t> usr = ReadBank("usr");
        ASSERT_EQ(usr.size(), kUsrWords);
        EXPECT_EQ(usr[kUsrCpsrWord], p.cpsr);
        EXPECT_GE(usr[kUsrPcWord], spin);
        EXPECT_LT(usr[kUsrPcWord], spin + kLoopInstructions * step);
        for (unsigned n = 0; n < kRegsBelowPc; ++n) {
            if (n == p.counterReg) continue;
            EXPECT_EQ(usr[n], p.value(n)) << "r" << n;
        }

        const std::uint32_t count = usr[p.counterReg];
        const std::uint32_t stored = Counter();
        EXPECT_TRUE(stored == count || stored + 1 == count) << "stored " << stored << ", counting " << count;
        EXPECT_GT(count, previous) << "the loop went on from where it stopped";
        previous = count;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, TightLoopTest,
                         testing::Values(Spinner{"regs_arm", fw::kRegsArmCounterReg, fw::kRegsArmCpsr, RegsArmUser},
                                         Spinner{"regs_thumb", fw::kRegsThumbCounterReg, fw::kRegsThumbCpsr,
                                                 fw::RegsThumbValue}),
                         [](const testing::TestParamInfo<Spinner>& info) { return std::string(info.param.program); });

// irq_loop: the handler counts every timer expiry at the counter word, and
// main counts in r4.
class IrqLoopTest : public testing::Test {
protected:
    void SetUp() override {
        fw_ = LoadFirmware("irq_loop");
        ASSERT_NO_FATAL_FAILURE(Prepare(fw_, /*irqDevice=*/true));
        ASSERT_NE(Board().Timer(), nullptr);
    }

    std::uint64_t Expired() const { return Board().Timer()->Expired(); }

    // Every expiry so far is counted, but for one whose handler has not
    // finished yet.
    void ExpectEveryInterruptCounted() {
        const std::uint64_t counted = Counter();
        EXPECT_TRUE(counted == Expired() || counted + 1 == Expired())
            << "counted " << counted << ", timer expired " << Expired();
    }

    std::uint32_t Mode(std::uint32_t psr) const { return psr & kCpsrModeMask; }

    Firmware fw_;
};

constexpr std::uint32_t kModeIrq = 0x12, kModeSvc = 0x13;
constexpr std::size_t kR4 = 4, kIrqBankSpsr = 2, kIrqBankLr = 1;
// The IRQ return address is the interrupted instruction + 4.
constexpr std::uint32_t kIrqReturnOffset = 4;
constexpr int kMaxAttempts = 600;
constexpr int kStopsInHandlerWanted = 4;

// The handler's store of the incremented count: stopped there, the new
// count is only in r1, and the host's reads use r1 as scratch.
constexpr std::uint32_t kStrR1AtR0 = 0xE5801000;  // STR r1, [r0]
constexpr std::uint32_t kHandlerSearchWords = 16;

TEST_F(IrqLoopTest, StoppedInsideTheHandlerItReturnsAndCountsOnce) {
    const std::uint32_t handler = fw_.Addr("irq_handler");
    std::uint32_t store = 0;
    for (std::uint32_t a = handler; a < handler + kHandlerSearchWords * kArmStep && store == 0; a += kArmStep) {
        if (ReadWords(a, 1).at(0) == kStrR1AtR0) store = a;
    }
    ASSERT_NE(store, 0u) << "the handler stores its count";

    for (const std::uint32_t at : {handler, store}) {
        SCOPED_TRACE(testing::Message() << "stopped at 0x" << std::hex << at);
        SetHardware(at);
        ASSERT_TRUE(RunToHalt());
        ClearHardware();
        const std::vector<std::uint32_t> usr = ReadBank("usr");
        ASSERT_EQ(usr.size(), kUsrWords);
        EXPECT_EQ(usr[kUsrPcWord], at);
        EXPECT_EQ(Mode(usr[kUsrCpsrWord]), kModeIrq);
        EXPECT_NE(usr[kUsrCpsrWord] & kCpsrIrqMask, 0u) << "IRQ masked in the handler";
        const std::vector<std::uint32_t> irq = ReadBank("irq");
        ASSERT_EQ(irq.size(), 3u);
        EXPECT_EQ(Mode(irq[kIrqBankSpsr]), kModeSvc);
        EXPECT_EQ(irq[kIrqBankSpsr] & kCpsrIrqMask, 0u) << "main runs with IRQ enabled";
        const std::uint32_t interrupted = irq[kIrqBankLr] - kIrqReturnOffset;
        EXPECT_TRUE(interrupted == fw_.Addr("spin") || interrupted == fw_.Addr("spin") + kArmStep);
        const std::uint32_t before = Counter();
        EXPECT_EQ(before + 1, Expired()) << "this interrupt is not counted yet";
        if (at == store) {
            EXPECT_EQ(usr[0], fw::kCounterAddr);
            EXPECT_EQ(usr[1], before + 1) << "the new count, about to be stored";
        }

        // Back in main at the loop head: the handler finished once, main's
        // r4 is what it was, although the reads above used r0-r8 as scratch.
        SetHardware(fw_.Addr("spin"));
        ASSERT_TRUE(RunToHalt());
        ClearHardware();
        const std::vector<std::uint32_t> back = ReadBank("usr");
        ASSERT_EQ(back.size(), kUsrWords);
        EXPECT_EQ(Mode(back[kUsrCpsrWord]), kModeSvc);
        EXPECT_EQ(back[kR4], usr[kR4]);
        EXPECT_EQ(Counter(), before + 1);
        ExpectEveryInterruptCounted();
    }
}

TEST_F(IrqLoopTest, StopsAnywhereLeaveEveryInterruptCounted) {
    int inHandler = 0;
    std::uint32_t lastR4 = 0;
    for (int attempt = 0; attempt < kMaxAttempts && inHandler < kStopsInHandlerWanted; ++attempt) {
        SCOPED_TRACE(testing::Message() << "stop " << attempt);
        ASSERT_NO_FATAL_FAILURE(RunFor(PollsBeforeStop(attempt)));
        const std::vector<std::uint32_t> usr = ReadBank("usr");
        ASSERT_EQ(usr.size(), kUsrWords);
        const std::uint32_t mode = Mode(usr[kUsrCpsrWord]);
        ASSERT_TRUE(mode == kModeSvc || mode == kModeIrq) << std::hex << usr[kUsrCpsrWord];
        EXPECT_GE(usr[kR4], lastR4) << "only main changes r4, and only upwards";
        lastR4 = usr[kR4];
        ExpectEveryInterruptCounted();
        if (mode == kModeIrq) {
            ++inHandler;
            // Reading a mode bank switches the core's mode and uses r0 as
            // scratch, in the middle of the handler.
            EXPECT_EQ(ReadBank("svc").size(), 3u);
            EXPECT_EQ(ReadBank("irq").size(), 3u);
        }
    }
    EXPECT_EQ(inHandler, kStopsInHandlerWanted) << "some stops landed in the handler";
    const std::uint32_t counted = Counter();
    ASSERT_NO_FATAL_FAILURE(RunFor(500));
    EXPECT_GT(Counter(), counted) << "interrupts keep coming";
    ExpectEveryInterruptCounted();
    EXPECT_GT(ReadBank("usr").at(kR4), lastR4);
    EXPECT_EQ(ReadWords(fw::kFaultAddr, 1).at(0), 0u);
}

}  // namespace
}  // namespace e2e
