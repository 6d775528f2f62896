// Time that passes at once must leave the board exactly as running every
// cycle does. Two boards with the same program: one is advanced in large
// steps (where a repeating stretch is booked in one go), the other one
// cycle at a time (no step is long enough for that). Everything a test can
// see must agree: registers of every mode, the pipeline's next cycle, the
// counters of core and bus, memory, and what both do next.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/dev/irq_timer_regs.h"
#include "sim/target/target.h"

namespace {

using sim::AccessKind;
using sim::Mas;
using sim::Mode;
using sim::Target;

constexpr std::uint32_t kRamBytes = 64 * 1024;

struct Program {
    const char* name;
    std::vector<std::uint32_t> words;  // ARM words from address 0
    bool repeats;                      // most of the time can pass at once
    bool irqTimer = false;
    int breakUnit = -1;          // the watchpoint unit set on a fetch at breakAt, if any
    std::uint32_t breakAt = 0;
    bool romBelowRam = false;    // zeroed ROM at 0, the RAM behind it
};

// A watchpoint unit on an instruction fetch at address, written as a
// debugger writes it through scan chain 2 (R/W, address, data).
void BreakAt(Target& t, int unit, std::uint32_t address) {
    const unsigned base = unit == 0 ? sim::kIceWp0Base : sim::kIceWp1Base;
    auto write = [&](unsigned reg, std::uint32_t value) {
        const std::uint64_t bits = value | (std::uint64_t{reg} << 32) | (std::uint64_t{1} << 37);
        t.Ice().UpdateChain2(bits);
    };
    write(base + 0, address);     // address
    write(base + 1, 0);           // address mask: exact
    write(base + 3, 0xFFFFFFFF);  // data mask: any
    write(base + 5, 0xF7);        // control mask: only nOPC compared
    write(base + 4, 0x100);       // control: ENABLE, nOPC = 0 (a fetch)
}

Target Make(const Program& p) {
    sim::TargetConfig config;
    config.ram_size = kRamBytes;
    config.irq_device = p.irqTimer;
    if (p.romBelowRam) {
        config.ram_base = kRamBytes;
        config.read_only.push_back({0, kRamBytes});
    }
    return Target(config);
}

void Load(Target& t, const Program& p) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : p.words)
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * k)));
    if (!bytes.empty()) {
        ASSERT_TRUE(t.LoadBytes(0, bytes));
    }
    if (p.breakUnit >= 0) BreakAt(t, p.breakUnit, p.breakAt);
}

void ExpectSameBoard(Target& a, Target& b, const std::string& when) {
    SCOPED_TRACE(when);
    const sim::Arm7tdmi& x = a.Core();
    const sim::Arm7tdmi& y = b.Core();
    for (unsigned r = 0; r < 16; ++r) EXPECT_EQ(x.Reg(r), y.Reg(r)) << "r" << r;
    for (Mode m : {Mode::User, Mode::Fiq, Mode::Irq, Mode::Supervisor, Mode::Abort, Mode::Undefined}) {
        for (unsigned r = 8; r < 15; ++r)
            EXPECT_EQ(x.BankedReg(m, r), y.BankedReg(m, r)) << "mode " << int(m) << " r" << r;
        if (m != Mode::User) {
            EXPECT_EQ(x.Spsr(m), y.Spsr(m)) << "spsr of mode " << int(m);
        }
    }
    EXPECT_EQ(x.Cpsr(), y.Cpsr());
    EXPECT_EQ(x.Pc(), y.Pc());
    EXPECT_EQ(x.FetchAddress(), y.FetchAddress());
    EXPECT_EQ(x.Pending(), y.Pending());
    EXPECT_EQ(x.DataBus(), y.DataBus());
    EXPECT_EQ(x.InDebug(), y.InDebug());
    EXPECT_EQ(x.Cycles(), y.Cycles());
    EXPECT_EQ(x.Instructions(), y.Instructions());
    EXPECT_EQ(x.ExceptionsTaken(), y.ExceptionsTaken());
    EXPECT_EQ(a.SystemCycles(), b.SystemCycles());
    EXPECT_EQ(a.DebugEntries(), b.DebugEntries());
    for (AccessKind k : {AccessKind::Fetch, AccessKind::Read, AccessKind::Write})
        for (Mas m : {Mas::Byte, Mas::Half, Mas::Word})
            EXPECT_EQ(a.Mem().Count(k, m), b.Mem().Count(k, m)) << "bus count " << int(k) << "/" << int(m);
    EXPECT_EQ(a.Mem().Aborts(), b.Mem().Aborts());
    EXPECT_EQ(a.Mem().IgnoredWrites(), b.Mem().IgnoredWrites());
    std::vector<std::uint8_t> ma(kRamBytes), mb(kRamBytes);
    ASSERT_TRUE(a.Mem().PeekBytes(0, ma));
    ASSERT_TRUE(b.Mem().PeekBytes(0, mb));
    EXPECT_TRUE(ma == mb) << "memory";
    if (a.Timer() != nullptr) {
        EXPECT_EQ(a.Mem().Word(IRQ_TIMER_BASE), b.Mem().Word(IRQ_TIMER_BASE));
    }
}

// ARM words.
constexpr std::uint32_t kBSelf = 0xEAFFFFFE;  // B .
constexpr std::uint32_t kNop = 0xE1A00000;    // MOV r0, r0

const Program kPrograms[] = {
    // Nothing but zeros (ANDEQ r0, r0, r0): through the RAM, a prefetch abort
    // behind its end, the vector at 0x0C, and round again.
    {"empty_memory", {}, true},
    {"idle_loop", {kBSelf}, true},
    // Four NOPs and B back: a round of straight-line code and a branch,
    // booked counter for counter.
    {"nop_round", {kNop, kNop, kNop, kNop, 0xEAFFFFFA}, true},
    // Thumb B . entered by BX: ADD r0, pc, #1; BX r0; then 0xE7FE twice.
    {"thumb_idle_loop", {0xE28F0001, 0xE12FFF10, 0xE7FEE7FE}, true},
    // A poll of a word nothing writes: LDR r0, [pc, #4]; CMP r0, #0; BEQ
    // back; the flag word.
    {"poll_loop", {0xE59F0004, 0xE3500000, 0x0AFFFFFC, 0}, true},
    // A counter: never the same state twice. ADD r1, r1, #1; B back.
    {"counting_loop", {0xE2811001, 0xEAFFFFFD}, false},
    // A store in every round (STR r1, [r2, #0x100]; B back): memory may
    // change, so nothing is booked.
    {"storing_loop", {kNop, 0xE5821100, 0xEAFFFFFC}, false},
    // The IRQ timer fitted (its registers change with every cycle) and an
    // idle loop: time passes cycle by cycle.
    {"irq_timer_idle", {kBSelf}, false, true},
    // Halted in debug state after a run through empty memory: each unit on
    // a fetch inside the zeros.
    {"debug_state", {}, true, false, 0, 0x100},
    {"unit1_deep_in_zeros", {}, true, false, 1, 0xA000},
    // Zeros with Z set (MOVS r0, #0: every ANDEQ executes) and clear
    // (MOVS r0, #1: every ANDEQ fails its condition).
    {"zeros_z_set", {0xE3B00000}, true},
    {"zeros_z_clear", {0xE3B00001}, true},
    // Thumb zeros (LSLS r0, r0, #0) from 0x08, entered by ADD r0, pc, #1; BX r0.
    {"thumb_zeros", {0xE28F0001, 0xE12FFF10}, true},
    // Zeroed ROM at 0 and the RAM behind it: the run crosses from one
    // region into the other, then aborts at the RAM's end.
    {"zeros_rom_then_ram", {}, true, false, -1, 0, true},
    // The IRQ timer set to fire 4096 cycles in, interrupts enabled, then
    // zeros (the IRQ vector too): MOV r1, #timer; MOV r2, #0x1000;
    // STR r2, [r1, #PERIOD]; MOV r2, #1; STR r2, [r1, #CTRL]; MSR CPSR_c, #0x13.
    {"irq_into_zeros", {0xE3A0140F, 0xE3A02A01, 0xE5812004, 0xE3A02001, 0xE5812000, 0xE321F013}, false, true},
};

class TimeSkip : public ::testing::TestWithParam<Program> {};

TEST_P(TimeSkip, BoardAgreesWithCycleByCycleRunning) {
    const Program& p = GetParam();
    Target fast = Make(p);
    Target slow = Make(p);
    slow.SetRepeatSearch(false);
    ASSERT_NO_FATAL_FAILURE(Load(fast, p));
    ASSERT_NO_FATAL_FAILURE(Load(slow, p));
    // Steps of uneven length, the longest as a host's 100 ms wait.
    const std::uint64_t steps[] = {3, 257, 10000, 99991, 1000000, 4093};
    for (const std::uint64_t n : steps) {
        fast.RunSystemCycles(n);
        for (std::uint64_t i = 0; i < n; ++i) slow.RunSystemCycles(1);
        ExpectSameBoard(fast, slow, std::string(p.name) + " after a step of " + std::to_string(n));
        if (::testing::Test::HasFailure()) return;
    }
    if (p.breakUnit >= 0) {
        EXPECT_TRUE(fast.InDebug());
    }
    fast.AdvanceMs(10);
    slow.AdvanceMs(10);
    ExpectSameBoard(fast, slow, std::string(p.name) + " after 10 ms");
    EXPECT_EQ(slow.SkippedCycles() == 0, p.breakUnit < 0) << "the reference ran every cycle it could";
    if (p.repeats)
        EXPECT_GT(fast.SkippedCycles(), fast.SystemCycles() / 2) << "most of the time passed at once";
    else
        EXPECT_EQ(fast.SkippedCycles(), 0u) << "nothing repeats here";
}

INSTANTIATE_TEST_SUITE_P(Programs, TimeSkip, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
