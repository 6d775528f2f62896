#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "firmware/known_values.h"
#include "tests/sim/diff_common/fw_runner.h"

namespace fwtest {
namespace {

constexpr std::uint64_t kBudget = 3'000'000;  // instructions; the largest program needs ~400k

CorpusEntry Entry(const std::string& name) {
    for (const CorpusEntry& e : ReadCorpus())
        if (e.name == name) return e;
    ADD_FAILURE() << name << " is not in the corpus";
    return {name};
}

// Runs a program of the corpus to its end marker; *r is then its result block.
void RunToEnd(SimRunner& run, const std::string& name, ResultBlock* r) {
    ASSERT_EQ(run.Load(Entry(name)), "");
    ASSERT_TRUE(run.RunToDone(kBudget)) << name;
    *r = run.Result();
}

TEST(FirmwareCorpus, EveryEndingProgramReachesTheEndMarkerWithoutFault) {
    const auto corpus = ReadCorpus();
    ASSERT_GE(corpus.size(), 30u);
    for (const CorpusEntry& e : corpus) {
        if (e.spins) continue;
        SimRunner run;
        ASSERT_EQ(run.Load(e), "") << e.name;
        EXPECT_TRUE(run.RunToDone(kBudget)) << e.name << " stopped at " << Hex(run.core.Pc());
        EXPECT_EQ(run.FaultWord(), 0u) << e.name << ": unexpected exception, link "
                                       << Hex(run.memory.Word(FW_FAULT_ADDR + 4));
    }
}

// Tests that download the raw image rely on it being the ELF's load image.
TEST(FirmwareCorpus, EveryBinIsTheLoadImageOfItsElfFromAddressZero) {
    for (const CorpusEntry& e : ReadCorpus()) {
        SimRunner run;
        ASSERT_EQ(run.Load(e), "") << e.name;
        const auto bin = sim::ReadFileBytes(FirmwarePath(e.name + ".bin"));
        ASSERT_TRUE(bin.has_value()) << e.name;
        ASSERT_FALSE(bin->empty()) << e.name;
        std::vector<std::uint8_t> loaded(bin->size());
        ASSERT_TRUE(run.memory.PeekBytes(0, loaded)) << e.name;
        EXPECT_TRUE(loaded == *bin) << e.name;
        EXPECT_EQ(run.image.entry, 0u) << e.name;
        EXPECT_EQ(run.image.Symbol("done"), std::optional<std::uint32_t>(fw::kDoneAddr)) << e.name;
        EXPECT_EQ(run.image.Symbol("result"), std::optional<std::uint32_t>(fw::kResultAddr)) << e.name;
    }
}

// The numbers a driver test relies on, checked where the program leaves them.
TEST(FirmwareCorpus, CallLoopVariantsReturnTheKnownSums) {
    for (const char* name : {"call_loop_arm", "call_loop_thumb", "call_loop_interwork"}) {
        SimRunner run;
        ASSERT_EQ(run.Load(Entry(name)), "");
        ASSERT_TRUE(run.RunToDone(kBudget)) << name;
        const ResultBlock r = run.Result();
        EXPECT_EQ(r[0], fw::kCallLoopSum) << name;
        EXPECT_EQ(r[1], fw::kCallLoopCount) << name;
        EXPECT_EQ(r[2], fw::kCallLoopLast) << name;
    }
}

TEST(FirmwareCorpus, CallLoopArgumentsAreInR0ToR3AtAdd4) {
    SimRunner run;
    ASSERT_EQ(run.Load(Entry("call_loop_thumb")), "");
    const auto add4 = run.image.Symbol("add4");
    ASSERT_TRUE(add4.has_value());
    for (std::uint32_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(run.core.RunUntil(run.bus, *add4 & ~1u, 100000));
        EXPECT_TRUE(run.core.Thumb());
        EXPECT_EQ(run.core.Reg(0), i);
        EXPECT_EQ(run.core.Reg(1), 2 * i);
        EXPECT_EQ(run.core.Reg(2), fw::kCallLoopC);
        EXPECT_EQ(run.core.Reg(3), fw::kCallLoopD);
        ASSERT_TRUE(run.Step());
    }
}

TEST(FirmwareCorpus, RunFibLeavesFibonacciAndSum) {
    SimRunner run;
    ResultBlock r{};
    ASSERT_NO_FATAL_FAILURE(RunToEnd(run, "run_fib", &r));
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < fw::kFibWords; ++i) {
        EXPECT_EQ(r[i], fw::Fib(i)) << i;
        sum += fw::Fib(i);
    }
    EXPECT_EQ(r[fw::kFibWords], sum);
}

TEST(FirmwareCorpus, Crc32ProgramsGiveTheCheckValueInBothByteOrders) {
    for (const char* name : {"crc32", "crc32_thumb", "be_crc32"}) {
        SimRunner run;
        ASSERT_EQ(run.Load(Entry(name)), "");
        ASSERT_TRUE(run.RunToDone(kBudget)) << name;
        const ResultBlock r = run.Result();
        EXPECT_EQ(r[0], fw::kCrc32Check) << name;
        EXPECT_EQ(r[1], r[2]) << name << ": bitwise and table forms differ";
    }
}

// A debugger may stop the spinning programs at any instruction: sample
// several points of the loop.
TEST(FirmwareCorpus, RegsArmHoldsTheKnownValuesOfEveryBankWhileSpinning) {
    SimRunner run;
    ASSERT_EQ(run.Load(Entry("regs_arm")), "");
    const auto spin = run.image.Symbol("spin");
    ASSERT_TRUE(spin.has_value());
    ASSERT_TRUE(run.core.RunUntil(run.bus, *spin, 10000));
    using sim::Mode;
    const std::pair<Mode, fw::Bank> banks[] = {
        // clang-format off
        {Mode::System, fw::Bank::Usr}, {Mode::Fiq, fw::Bank::Fiq}, {Mode::Irq, fw::Bank::Irq},
        {Mode::Supervisor, fw::Bank::Svc}, {Mode::Abort, fw::Bank::Abt},
        {Mode::Undefined, fw::Bank::Und},
        // clang-format on
    };
    for (int sample = 0; sample < 7; ++sample) {
        for (const auto& [mode, bank] : banks) {
            for (unsigned n = 0; n < 15; ++n) {
                if (n == fw::kRegsArmCounterReg && bank != fw::Bank::Fiq) continue;
                EXPECT_EQ(run.core.BankedReg(mode, n), fw::RegsArmValue(bank, n))
                    << "mode " << int(mode) << " r" << n << " sample " << sample;
            }
            if (bank != fw::Bank::Usr) {
                EXPECT_EQ(run.core.Spsr(mode), fw::kRegsArmSpsr[int(bank)]) << int(mode);
            }
        }
        EXPECT_EQ(run.core.Cpsr(), fw::kRegsArmCpsr);
        ASSERT_TRUE(run.Step());
    }
    const std::uint32_t counter = run.memory.Word(fw::kCounterAddr);
    EXPECT_GE(counter, 2u);
    EXPECT_LE(run.core.Reg(fw::kRegsArmCounterReg) - counter, 1u);
}

TEST(FirmwareCorpus, RegsThumbHoldsTheKnownValuesWhileSpinning) {
    SimRunner run;
    ASSERT_EQ(run.Load(Entry("regs_thumb")), "");
    const auto spin = run.image.Symbol("spin");
    ASSERT_TRUE(spin.has_value());
    ASSERT_TRUE(run.core.RunUntil(run.bus, *spin & ~1u, 10000));
    for (int sample = 0; sample < 7; ++sample) {
        for (unsigned n = 0; n < 15; ++n) {
            if (n == fw::kRegsThumbCounterReg) continue;
            EXPECT_EQ(run.core.Reg(n), fw::RegsThumbValue(n)) << "r" << n << " sample " << sample;
        }
        EXPECT_EQ(run.core.Cpsr(), fw::kRegsThumbCpsr);
        ASSERT_TRUE(run.Step());
    }
    EXPECT_GE(run.memory.Word(fw::kCounterAddr), 2u);
}

TEST(FirmwareCorpus, IrqLoopCountsOneInterruptPerTimerPeriod) {
    SimRunner run;
    ASSERT_EQ(run.Load(Entry("irq_loop")), "");
    while (run.core.Cycles() < 20 * fw::kIrqLoopPeriod) ASSERT_TRUE(run.Step());
    // Every expiry is taken and acknowledged: the handler's count follows
    // the timer's, at most the one in progress behind.
    const std::uint32_t counted = run.memory.Word(fw::kCounterAddr);
    EXPECT_GE(counted + 1, run.timer.Expired());
    EXPECT_LE(counted, run.timer.Expired());
    EXPECT_GE(counted, 18u);
    EXPECT_GT(run.core.Reg(4), 100u) << "the main loop must make progress between interrupts";
}

TEST(FirmwareCorpus, IrqTimerTakesTheConfiguredNumberOfInterrupts) {
    SimRunner run;
    ResultBlock r{};
    ASSERT_NO_FATAL_FAILURE(RunToEnd(run, "irq_timer", &r));
    EXPECT_EQ(r[0], fw::kIrqTimerCount);
    EXPECT_EQ(r[1], fw::kIrqTimerCount) << "expiries seen by the timer";
    EXPECT_EQ(r[2], 0u) << "line still raised";
    EXPECT_EQ(r[3] & 0xFFu, FW_MODE_SVC | FW_PSR_F) << "interrupted mode, IRQ enabled";
    EXPECT_EQ(r[4] & 0xFFu, FW_MODE_IRQ | FW_PSR_I | FW_PSR_F) << "handler mode";
    EXPECT_EQ(r[5], fw::kIrqTimerCount) << "every return address inside the waiting loop";
}

TEST(FirmwareCorpus, IrqInThumbStateReturnsToThumb) {
    SimRunner run;
    ResultBlock r{};
    ASSERT_NO_FATAL_FAILURE(RunToEnd(run, "irq_thumb", &r));
    EXPECT_EQ(r[0], fw::kIrqTimerCount);
    EXPECT_EQ(r[1] & 0xFFu, FW_MODE_SVC | FW_PSR_F | FW_PSR_T) << "SPSR_irq shows Thumb state";
    EXPECT_EQ(r[2], fw::kIrqTimerCount) << "LR_irq - 4 inside the Thumb loop every time";
    EXPECT_EQ(r[3], 0u) << "LR_irq - 4 is halfword aligned";
    EXPECT_EQ(r[4], 1u) << "the loop ran";
}

// Values the ARM7TDMI datasheet fixes where later cores differ.
TEST(FirmwareCorpus, Arm7QuirksShowTheArm7tdmiValues) {
    SimRunner run;
    ResultBlock r{};
    ASSERT_NO_FATAL_FAILURE(RunToEnd(run, "arm7_quirks", &r));
    EXPECT_EQ(r[0], 12u) << "STR pc stores address + 12";
    EXPECT_EQ(r[1], 12u) << "STM with pc stores address + 12";
    EXPECT_EQ(r[2], 24u) << "register-shifted r15 operands read address + 12 (twice)";
    EXPECT_EQ(r[3], 8u) << "immediate-form r15 operand reads address + 8";
    EXPECT_EQ(r[4], 0x00332211u) << "LDR from address 1 rotates the aligned word right by 8";
    EXPECT_EQ(r[5], 0x11003322u);
    EXPECT_EQ(r[6], 0x22110033u);
    EXPECT_EQ(r[7], 0xA1B2C3D4u) << "STR to address 6 writes the aligned word at 4";
    EXPECT_EQ(r[8], 0xBBAA9988u) << "and nothing beyond it";
}

// The ARM7TDMI's "base updated" data abort model, and the abort link values.
TEST(FirmwareCorpus, AbortsWriteTheBaseBackAndLinkPastTheInstruction) {
    SimRunner run;
    ResultBlock r{};
    ASSERT_NO_FATAL_FAILURE(RunToEnd(run, "aborts", &r));
    EXPECT_EQ(run.FaultWord(), 0u);
    EXPECT_EQ(r[0], 4u) << "aborted LDR post-index #4 still writes the base back";
    EXPECT_EQ(r[1], 12u) << "aborted STR pre-index #8! still writes the base back";
    EXPECT_EQ(r[2], 4u) << "LDR, STR, LDRB and SWP each abort once";
    EXPECT_EQ(r[3], 0x24u) << "LR_abt - 8 is the last aborted instruction (the SWP)";
    EXPECT_EQ(r[4] & 0xFFu, FW_MODE_SVC | FW_PSR_I | FW_PSR_F) << "SPSR_abt";
    EXPECT_EQ(r[5], 0u) << "prefetch abort: LR_abt - 4 is the unmapped target";
    EXPECT_EQ(r[6], 1u);
}

// The words a debugger on the program's comms channel takes, stepping
// until `count` words were taken or the budget ran out.
std::vector<std::uint32_t> TakeWords(SimRunner& run, std::size_t count, std::uint64_t budget = kBudget) {
    std::vector<std::uint32_t> words;
    for (std::uint64_t i = 0; i < budget && words.size() < count; ++i) {
        std::uint32_t w = 0;
        if (run.TakeCommsWord(&w)) words.push_back(w);
        if (!run.Step()) break;
    }
    return words;
}

std::string Joined(const char* separator) {
    std::string text;
    for (const char* line : fw::kDccLines) text += std::string(line) + separator;
    return text;
}

TEST(FirmwareCorpus, DccPrintersSendTheirLinesInBothFramings) {
    for (const char* name : {"dcc_print_raw", "dcc_print_raw_thumb"}) {
        SimRunner run;
        ASSERT_EQ(run.Load(Entry(name)), "");
        const std::string want = Joined("\n");
        std::string got;
        for (std::uint32_t w : TakeWords(run, want.size())) {
            EXPECT_EQ(w >> 8, 0u) << name << ": one character per word";
            got += static_cast<char>(w & 0xFF);
        }
        EXPECT_EQ(got, want) << name;
        EXPECT_TRUE(run.RunToDone(kBudget)) << name;
        EXPECT_EQ(run.Result()[0], std::uint32_t{FW_DCC_LINES}) << name;
    }
    for (const char* name : {"dcc_print_msgs", "dcc_print_msgs_thumb"}) {
        SimRunner run;
        ASSERT_EQ(run.Load(Entry(name)), "");
        for (const char* line : fw::kDccLines) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::string(line).size());
            const auto header = TakeWords(run, 1);
            ASSERT_EQ(header.size(), 1u) << name;
            EXPECT_EQ(header[0], fw::kDccMsgAscii | n << 16) << name;
            std::string got;
            for (std::uint32_t w : TakeWords(run, (n + 3) / 4))
                for (unsigned b = 0; b < 4; ++b) got += static_cast<char>(w >> (8 * b));
            got.resize(std::min<std::size_t>(got.size(), n));
            EXPECT_EQ(got, line) << name;
        }
        EXPECT_TRUE(run.RunToDone(kBudget)) << name;
    }
}

TEST(FirmwareCorpus, DccCountSendsItsNumbersThenAnswersEachWord) {
    SimRunner run;
    ASSERT_EQ(run.Load(Entry("dcc_count")), "");
    const auto words = TakeWords(run, fw::kDccCount);
    ASSERT_EQ(words.size(), fw::kDccCount);
    for (std::uint32_t i = 0; i < fw::kDccCount; ++i) ASSERT_EQ(words[i], fw::kDccCountBase + i) << i;
    for (std::uint32_t x : {0x12345678u, 0u, 0xFFFFFFFFu}) {
        run.ice.UpdateChain2((std::uint64_t{1} << 37) | (std::uint64_t{sim::kIceCommsData} << 32) | x);
        const auto answer = TakeWords(run, 1, 10'000);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0], ~x);
        EXPECT_EQ(run.ice.ReadRegister(sim::kIceCommsCtrl, {}) & sim::kCommsR, 0u) << "the word was taken";
    }
}

}  // namespace
}  // namespace fwtest
