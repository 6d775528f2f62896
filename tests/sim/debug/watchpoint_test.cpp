// Data watchpoints on the simulated board, driven over the pins: a unit
// armed on a data address, a short program that makes one access, and what
// the ARM7TDMI's manuals say follows. The watched access completes (the
// store reaches memory, the load reaches its register), the core enters
// debug state at the next instruction boundary as if a breakpoint sat on the
// instruction after the access (fetch counter at W + 4u), and the first
// chain 1 capture shows BREAKPT = 1. An interrupt pending at that boundary,
// or a data abort on the access itself, is taken first: the core enters
// debug state in that exception's mode at its vector's first instruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/dev/irq_timer_regs.h"
#include "sim/target/target.h"
#include "tests/sim/debug/ice_probe.h"
#include "tests/common/little_endian.h"

namespace {

using namespace simtest;

constexpr std::uint32_t kData = 0x1000;
constexpr std::uint32_t kWordAt1000 = 0x11223344, kWordAt1004 = 0x55667788;
constexpr std::uint32_t kStart = 0x40;  // after the vectors
constexpr std::uint32_t kAccessArm = 0x4C, kAccessThumb = 0x54;

// ARM words of the set-up (the access instruction goes in at kAccessArm).
constexpr std::uint32_t kMovR0A5 = 0xE3A000A5;   // MOV r0, #0xA5
constexpr std::uint32_t kMovR25A = 0xE3A0205A;   // MOV r2, #0x5A
constexpr std::uint32_t kAddR3Pc1 = 0xE28F3001;  // ADD r3, pc, #1 (Thumb entry two words on)
constexpr std::uint32_t kBxR3 = 0xE12FFF13;      // BX r3
constexpr std::uint16_t kThumbNop = 0x46C0;      // MOV r8, r8
constexpr std::uint16_t kThumbSpin = 0xE7FE;     // B .

// Control value/mask bits of a unit (value: ENABLE on top).
constexpr std::uint32_t kEnable = 0x100, kNopc = 0x08, kNrw = 0x01;
constexpr std::uint32_t kMasShift = 1, kMasByte = 0, kMasWord = 2;
enum class Kind { Read, Write, Access };

struct Case {
    const char* name;
    bool thumb;
    std::uint32_t opcode;  // ARM word or Thumb halfword
    std::uint32_t watched;
    Kind kind;
    int mas;  // -1: size not compared
    bool hit;
    // what the access did, checked on hits and misses alike
    std::uint32_t word_1000, word_1004;
    int reg;  // -1: no register loaded
    std::uint32_t reg_value;
};

// r0 = 0xA5 (store data), r1 = 0x1000, r2 = 0x5A before the access.
const Case kCases[] = {
    // clang-format off
    {"StrWord",        false, 0xE5810000, kData,     Kind::Write,  kMasWord, true,  0xA5,       kWordAt1004, -1, 0},
    {"StrbByte",       false, 0xE5C10000, kData,     Kind::Write,  kMasByte, true,  0x112233A5, kWordAt1004, -1, 0},
    {"StrbNotWord",    false, 0xE5C10000, kData,     Kind::Write,  kMasWord, false, 0x112233A5, kWordAt1004, -1, 0},
    {"StrhHalf",       false, 0xE1C100B0, kData,     Kind::Write,  -1,       true,  0x112200A5, kWordAt1004, -1, 0},
    {"StrNotRead",     false, 0xE5810000, kData,     Kind::Read,   -1,       false, 0xA5,       kWordAt1004, -1, 0},
    {"StrAccess",      false, 0xE5810000, kData,     Kind::Access, -1,       true,  0xA5,       kWordAt1004, -1, 0},
    {"LdrRead",        false, 0xE5912000, kData,     Kind::Read,   -1,       true,  kWordAt1000, kWordAt1004, 2, kWordAt1000},
    {"LdrNotWrite",    false, 0xE5912000, kData,     Kind::Write,  -1,       false, kWordAt1000, kWordAt1004, 2, kWordAt1000},
    {"LdrbRead",       false, 0xE5D12000, kData,     Kind::Read,   kMasByte, true,  kWordAt1000, kWordAt1004, 2, 0x44},
    {"LdrhAccess",     false, 0xE1D120B0, kData,     Kind::Access, -1,       true,  kWordAt1000, kWordAt1004, 2, 0x3344},
    {"LdrOtherWord",   false, 0xE5912000, kData + 4, Kind::Read,   -1,       false, kWordAt1000, kWordAt1004, 2, kWordAt1000},
    {"LdmSecondWord",  false, 0xE891000C, kData + 4, Kind::Read,   -1,       true,  kWordAt1000, kWordAt1004, 3, kWordAt1004},
    {"StmSecondWord",  false, 0xE8810005, kData + 4, Kind::Write,  -1,       true,  0xA5,       0x5A,        -1, 0},
    {"SwpWriteHalf",   false, 0xE1012090, kData,     Kind::Write,  -1,       true,  0xA5,       kWordAt1004, 2, kWordAt1000},
    {"SwpReadHalf",    false, 0xE1012090, kData,     Kind::Read,   -1,       true,  0xA5,       kWordAt1004, 2, kWordAt1000},
    {"ThumbStr",       true,  0x6008,     kData,     Kind::Write,  kMasWord, true,  0xA5,       kWordAt1004, -1, 0},
    {"ThumbStrh",      true,  0x8008,     kData,     Kind::Access, -1,       true,  0x112200A5, kWordAt1004, -1, 0},
    {"ThumbStrbMiss",  true,  0x7008,     kData + 4, Kind::Write,  -1,       false, 0x112233A5, kWordAt1004, -1, 0},
    {"ThumbLdr",       true,  0x680A,     kData,     Kind::Read,   -1,       true,  kWordAt1000, kWordAt1004, 2, kWordAt1000},
    {"ThumbLdrbWrite", true,  0x780A,     kData,     Kind::Write,  -1,       false, kWordAt1000, kWordAt1004, 2, 0x44},
    {"ThumbLdmia",     true,  0xC90C,     kData + 4, Kind::Read,   -1,       true,  kWordAt1000, kWordAt1004, 3, kWordAt1004},
    {"ThumbStmia",     true,  0xC105,     kData + 4, Kind::Write,  -1,       true,  0xA5,       0x5A,        -1, 0},
    // clang-format on
};

using testsupport::LittleEndian;

std::vector<std::uint8_t> Program(const Case& c) {
    std::vector<std::uint32_t> words(0x60 / 4, kSpin);  // every vector: B .
    words[0] = Branch(0, kStart);
    words[kStart / 4 + 0] = kMovR1Page;
    words[kStart / 4 + 1] = kMovR0A5;
    words[kStart / 4 + 2] = kMovR25A;
    if (!c.thumb) {
        words[kAccessArm / 4] = c.opcode;
        words[kAccessArm / 4 + 1] = kNop;
        words[kAccessArm / 4 + 2] = kSpin;
    } else {
        words[0x4C / 4] = kAddR3Pc1;  // r3 = 0x55
        words[0x50 / 4] = kBxR3;
        words[kAccessThumb / 4] = c.opcode | std::uint32_t{kThumbNop} << 16;
        words[kAccessThumb / 4 + 1] = kThumbSpin;
    }
    return LittleEndian(words);
}

// Unit 1 on a data address: address and control compared, data not.
void WatchData(IceProbe& probe, std::uint32_t address, Kind kind, int mas) {
    std::uint32_t value = kEnable | kNopc, mask = 0xFF & ~(kNopc | kNrw);
    if (kind == Kind::Write) value |= kNrw;
    if (kind == Kind::Access) mask |= kNrw;
    if (mas >= 0) {
        value |= static_cast<std::uint32_t>(mas) << kMasShift;
        mask &= ~(3u << kMasShift);
    }
    probe.SetWatchpoint(kWp1, address, 0, 0, 0xFFFFFFFF, value, mask);
}
// The BREAKPT bit of the first scan chain 1 capture after the stop.
bool FirstCaptureBreakpt(IceProbe& probe) {
    probe.SelectChain(1);
    return probe.Chain1(kNop).breakpt;
}

// The board runs from power-up; nRESET is held while the test sets up memory
// and the unit, so the program makes its one access after the release.
void StartFromReset(sim::Target& target) {
    target.SetSrst(false);
    target.RunSystemCycles(400);
}

static_assert(IRQ_TIMER_BASE == 0x0F000000, "the programs below load the timer base with one MOV");

class WatchpointCase : public ::testing::TestWithParam<Case> {};

TEST_P(WatchpointCase, AccessCompletesThenDebugStateAtTheNextBoundary) {
    const Case& c = GetParam();
    sim::Target target;
    target.SetSrst(true);
    ASSERT_TRUE(target.LoadBytes(0, Program(c)));
    ASSERT_TRUE(target.LoadBytes(kData, Bytes({kWordAt1000, kWordAt1004})));
    IceProbe probe(target);
    WatchData(probe, c.watched, c.kind, c.mas);
    StartFromReset(target);

    EXPECT_EQ(target.Mem().Word(kData), c.word_1000);
    EXPECT_EQ(target.Mem().Word(kData + 4), c.word_1004);
    if (c.reg >= 0) {
        EXPECT_EQ(target.Core().Reg(static_cast<unsigned>(c.reg)), c.reg_value);
    }
    const std::uint32_t access = c.thumb ? kAccessThumb : kAccessArm;
    const std::uint32_t u = c.thumb ? 2 : 4;
    if (!c.hit) {
        EXPECT_FALSE(target.InDebug());
        EXPECT_EQ(target.Core().Pc(), access + 2 * u) << "runs on to the spin";
        return;
    }
    ASSERT_TRUE(target.InDebug());
    EXPECT_EQ(target.Core().EntryReason(), sim::DebugEntry::Watchpoint);
    EXPECT_EQ(target.Core().Thumb(), c.thumb);
    // as a breakpoint on the instruction after the access
    EXPECT_EQ(target.Core().FetchAddress(), access + u + 3 * u);
    EXPECT_TRUE(FirstCaptureBreakpt(probe));
}

INSTANTIATE_TEST_SUITE_P(Table, WatchpointCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A pending IRQ at the boundary after the watched access: the core takes the
// interrupt and enters debug state on the handler's first instruction, in
// IRQ mode. The access here is LDMIA r1, {pc}^, which loads the PC and
// copies SPSR (IRQ enabled) into CPSR while the timer's line is already up.
TEST(WatchpointWithException, InterruptPendingAtTheBoundaryIsTakenFirst) {
    sim::TargetConfig config;
    config.irq_device = true;
    sim::Target target(config);
    target.SetSrst(true);
    constexpr std::uint32_t kResumeAt = 0x80;
    std::vector<std::uint32_t> words(0x90 / 4, kSpin);
    words[0] = Branch(0, kStart);
    const std::uint32_t program[] = {
        kMovR1Page,
        0xE3A02013,  // MOV r2, #0x13: Supervisor, IRQ and FIQ on
        0xE16FF002,  // MSR SPSR_fsxc, r2
        0xE3A0440F,  // MOV r4, #0x0F000000 (the timer)
        0xE3A05001,  // MOV r5, #1
        0xE5845004,  // STR r5, [r4, #4]: period 1
        0xE5845000,  // STR r5, [r4, #0]: enable
        0xE5946010,  // wait: LDR r6, [r4, #0x10]
        0xE3160001,  // TST r6, #1
        0x0AFFFFFC,  // BEQ wait
        0xE8D18000,  // LDMIA r1, {pc}^   <- the watched load
    };
    for (std::size_t i = 0; i < std::size(program); ++i) words[kStart / 4 + i] = program[i];
    ASSERT_TRUE(target.LoadBytes(0, LittleEndian(words)));
    ASSERT_TRUE(target.LoadBytes(kData, Bytes({kResumeAt})));
    IceProbe probe(target);
    WatchData(probe, kData, Kind::Read, -1);
    StartFromReset(target);

    ASSERT_TRUE(target.InDebug());
    EXPECT_EQ(target.Core().EntryReason(), sim::DebugEntry::Watchpoint);
    EXPECT_EQ(target.Core().Cpsr() & 0x1F, 0x12u) << "IRQ mode";
    EXPECT_EQ(target.Core().BankedReg(sim::Mode::Irq, 14), kResumeAt + 4);
    EXPECT_EQ(target.Core().Spsr(sim::Mode::Irq) & 0xFF, 0x13u);
    EXPECT_EQ(target.Core().FetchAddress(), 0x18u + 12) << "as a breakpoint on the IRQ vector";
    EXPECT_TRUE(FirstCaptureBreakpt(probe));
}

// A watched store that also aborts: abort mode first, debug state at the
// abort vector. The timer answers only word accesses, so a halfword store
// into its window aborts.
TEST(WatchpointWithException, DataAbortOnTheWatchedAccessEntersAbortModeFirst) {
    sim::TargetConfig config;
    config.irq_device = true;
    sim::Target target(config);
    target.SetSrst(true);
    std::vector<std::uint32_t> words(0x60 / 4, kSpin);
    words[0] = Branch(0, kStart);
    words[kStart / 4 + 0] = 0xE3A0440F;  // MOV r4, #0x0F000000
    words[kStart / 4 + 1] = kMovR0A5;
    words[kStart / 4 + 2] = 0xE1C400B0;  // STRH r0, [r4]
    ASSERT_TRUE(target.LoadBytes(0, LittleEndian(words)));
    IceProbe probe(target);
    WatchData(probe, IRQ_TIMER_BASE, Kind::Write, -1);
    StartFromReset(target);

    ASSERT_TRUE(target.InDebug());
    EXPECT_EQ(target.Core().Cpsr() & 0x1F, 0x17u) << "Abort mode";
    EXPECT_EQ(target.Core().BankedReg(sim::Mode::Abort, 14), kStart + 8 + 8);
    EXPECT_EQ(target.Core().FetchAddress(), 0x10u + 12) << "as a breakpoint on the abort vector";
    EXPECT_TRUE(FirstCaptureBreakpt(probe));
}

}  // namespace
