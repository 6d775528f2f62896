// The two watchpoint units in the host's hands, on the simulated board:
// data watchpoints that stop the program right after the access, a second
// hardware breakpoint, the refusals while a unit serves something else, the
// stop reason, halting a running program where it is, and the reset-halt.
// Every stop must leave the units as the halting code describes them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/breakpoints.h"
#include "engine/halt_modes.h"
#include "engine/registers.h"
#include "engine/session.h"
#include "engine/state.h"
#include "engine/units.h"
#include "firmware/known_values.h"
#include "sim/mem/image.h"
#include "platform/platform.h"
#include "tests/common/halted_units.h"
#include "tests/common/little_endian.h"
#include "tests/target/memory/sim_session.h"

namespace {

using memtest::Board;
using memtest::Peek;
using memtest::Poke;

constexpr std::uint32_t kCode = 0x8000;
constexpr std::uint32_t kData = 0x9000;
constexpr std::uint32_t kWord0 = 0x11223344, kWord1 = 0x55667788;
constexpr std::uint32_t kSpin = 0xEAFFFFFE;   // B .
constexpr std::uint32_t kNop = 0xE1A00000;    // MOV r0, r0
constexpr std::uint16_t kThumbNop = 0x46C0;   // MOV r8, r8
constexpr std::uint16_t kThumbSpin = 0xE7FE;  // B .

using testsupport::LittleEndian;

std::uint32_t WordAt(std::uint32_t address) { return Board().Mem().Word(address); }

// r1 = kData, r0 = 0xA5, r2 = 0x5A, then the access at kCode + 0x10 (ARM)
// or kCode + 0x18 (Thumb, after a BX), one no-op, and a spin.
constexpr std::uint32_t kAccessArm = kCode + 0x10, kAccessThumb = kCode + 0x18;
std::vector<std::uint32_t> AccessProgram(bool thumb, std::uint32_t opcode) {
    std::vector<std::uint32_t> w = {
        0xE3A01A09,  // MOV r1, #0x9000
        0xE3A000A5,  // MOV r0, #0xA5
        0xE3A0205A,  // MOV r2, #0x5A
        0xE1A00000,  // NOP
    };
    if (!thumb) {
        w.insert(w.end(), {opcode, kNop, kSpin});
    } else {
        w.insert(w.end(), {0xE28F3001,  // ADD r3, pc, #1: Thumb at kCode + 0x18
                           0xE12FFF13,  // BX r3
                           opcode | std::uint32_t{kThumbNop} << 16, kThumbSpin});
    }
    return w;
}

class Units : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(memtest::StartSession());
        Poke(kData, LittleEndian({kWord0, kWord1}));
    }
    void TearDown() override { memtest::ResetLibrary(); }

    static void Load(const std::vector<std::uint32_t>& words, std::uint32_t at = kCode) {
        Poke(at, LittleEndian(words));
        ASSERT_EQ(engine::TargetSetPC(at), engine::StateResult::kOk);
    }
    // Runs until the core stops by itself (or 20 ms pass), then takes the
    // stop; returns the PC it stopped at.
    static std::uint32_t RunToStop() {
        EXPECT_EQ(engine::TargetRun(), engine::StateResult::kOk);
        for (int ms = 0; ms < 20 && Board().Running(); ++ms) platform::SleepMs(1);
        std::uint32_t pc = 0;
        EXPECT_EQ(engine::TargetStop(&pc), engine::StopResult::kOk);
        return pc;
    }
    // The halted state the halting code describes: unit 1 the pattern
    // matcher, unit 0 the fetch at the hardware-breakpoint address.
    static void ExpectDescribedHaltedUnits() {
        const sim::WatchpointRegs u0 = Board().Ice().Watchpoint(0);
        EXPECT_EQ(u0.address, engine::HardwareBreakAddress());
        testsupport::ExpectUnitsAsAStopLeavesThem(u0, Board().Ice().Watchpoint(1));
    }
};

struct WatchCase {
    const char* name;
    bool thumb;
    std::uint32_t opcode;
    int unit;
    std::uint32_t address, length;
    std::int32_t kind;
    bool hit;
    std::uint32_t word0;  // what the access left at kData
};

const WatchCase kWatchCases[] = {
    // clang-format off
    {"StrUnit1",           false, 0xE5810000, 1, kData,     4, engine::kWatchWrite,  true,  0xA5},
    {"StrUnit0",           false, 0xE5810000, 0, kData,     4, engine::kWatchWrite,  true,  0xA5},
    {"StrbByte",           false, 0xE5C10000, 1, kData,     1, engine::kWatchWrite,  true,  0x112233A5},
    {"StrbBesideTheHalf",  false, 0xE5C10000, 1, kData + 2, 2, engine::kWatchWrite,  false, 0x112233A5},
    {"StrNotARead",        false, 0xE5810000, 1, kData,     4, engine::kWatchRead,   false, 0xA5},
    {"LdrRead",            false, 0xE5912000, 0, kData,     4, engine::kWatchRead,   true,  kWord0},
    {"LdrAccess",          false, 0xE5912000, 1, kData,     1, engine::kWatchAccess, true,  kWord0},
    {"LdrOtherBlock",      false, 0xE5912000, 1, kData + 4, 4, engine::kWatchAccess, false, kWord0},
    {"StmSecondWord",      false, 0xE8810005, 1, kData + 4, 4, engine::kWatchWrite,  true,  0xA5},
    {"SwpWrite",           false, 0xE1012090, 0, kData,     4, engine::kWatchWrite,  true,  0xA5},
    {"ThumbStrh",          true,  0x8008,     1, kData,     2, engine::kWatchWrite,  true,  0x112200A5},
    {"ThumbLdr",           true,  0x680A,     0, kData,     4, engine::kWatchRead,   true,  kWord0},
    {"ThumbStrNotRead",    true,  0x6008,     1, kData,     4, engine::kWatchRead,   false, 0xA5},
    // clang-format on
};

class WatchTable : public Units, public ::testing::WithParamInterface<WatchCase> {};

TEST_P(WatchTable, StopsRightAfterTheAccessAndHaltsAsDescribed) {
    const WatchCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load(AccessProgram(c.thumb, c.opcode)));
    ASSERT_EQ(engine::UnitWatchSet(c.unit, c.address, c.length, c.kind, false, 0, 0), engine::UnitResult::kOk);
    const std::uint32_t pc = RunToStop();
    const std::uint32_t access = c.thumb ? kAccessThumb : kAccessArm;
    const std::uint32_t u = c.thumb ? 2 : 4;
    EXPECT_EQ(WordAt(kData), c.word0) << "the access completed";
    if (c.hit) {
        EXPECT_EQ(pc, access + u) << "the next instruction";
        EXPECT_EQ(engine::UnitStopReason(), engine::kStopWatchpoint);
    } else {
        EXPECT_EQ(pc, access + 2 * u) << "ran on to the spin";
        EXPECT_EQ(engine::UnitStopReason(), engine::kStopRequest);
    }
    EXPECT_EQ((engine::g_regSnapshot[engine::kRegCpsr] & 0x20) != 0, c.thumb);
    ExpectDescribedHaltedUnits();
}

INSTANTIATE_TEST_SUITE_P(Cases, WatchTable, ::testing::ValuesIn(kWatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Units, EachUnitIsRefusedWhileItServesItsBreakpoints) {
    std::uint8_t replaced[4];
    ASSERT_NO_FATAL_FAILURE(Load({kNop, kNop, kSpin}));
    // A software breakpoint holds unit 1.
    ASSERT_EQ(engine::BreakSet(kCode + 4, engine::kBreakSoftware, engine::kBreakPattern, replaced),
              engine::BreakResult::kOk);
    EXPECT_EQ(engine::UnitWatchSet(1, kData, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kErrUnitBusy);
    EXPECT_EQ(engine::UnitBreakSet(kCode), engine::UnitResult::kErrUnitBusy);
    // Unit 0 is free until a hardware breakpoint is set; then the other way round.
    ASSERT_EQ(engine::UnitWatchSet(0, kData, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kOk);
    EXPECT_EQ(engine::BreakSet(kCode, engine::kBreakHardware, 0, nullptr), engine::BreakResult::kErrUnitBusy);
    ASSERT_EQ(engine::UnitClear(0), engine::UnitResult::kOk);
    ASSERT_EQ(engine::BreakSet(kCode, engine::kBreakHardware, 0, nullptr), engine::BreakResult::kOk);
    EXPECT_EQ(engine::UnitWatchSet(0, kData, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kErrUnitBusy);
    // The software breakpoint gone, unit 1 is free; leased, it refuses new ones.
    ASSERT_EQ(engine::BreakClear(
                  kCode + 4,
                  replaced[0] | replaced[1] << 8 | replaced[2] << 16 | static_cast<std::uint32_t>(replaced[3]) << 24,
                  engine::kBreakSoftware),
              engine::BreakResult::kOk);
    ASSERT_EQ(engine::UnitBreakSet(kCode + 8), engine::UnitResult::kOk);
    const std::vector<std::uint8_t> before = Peek(kCode, 12);
    EXPECT_EQ(engine::BreakSet(kCode + 4, engine::kBreakSoftware, engine::kBreakPattern, replaced),
              engine::BreakResult::kErrUnitBusy);
    EXPECT_EQ(Peek(kCode, 12), before) << "no pattern that nothing would match";
}

TEST_F(Units, TwoHardwareBreakpointsStopInTurnAndUnitZeroKeepsItsAddress) {
    // B, then A, then a spin: unit 1 at B, unit 0 at A.
    ASSERT_NO_FATAL_FAILURE(Load({kNop, kNop, kNop, kNop, kSpin}));
    ASSERT_EQ(engine::BreakSet(kCode + 12, engine::kBreakHardware, 0, nullptr), engine::BreakResult::kOk);
    ASSERT_EQ(engine::UnitBreakSet(kCode + 4), engine::UnitResult::kOk);
    EXPECT_EQ(RunToStop(), kCode + 4);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopBreakpoint);
    ExpectDescribedHaltedUnits();
    ASSERT_EQ(engine::UnitClear(1), engine::UnitResult::kOk);  // a run from B would stop at B again
    EXPECT_EQ(RunToStop(), kCode + 12);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopBreakpoint);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, kCode + 12);
    ASSERT_EQ(engine::BreakClear(0, 0, engine::kBreakHardware), engine::BreakResult::kOk);
    EXPECT_EQ(RunToStop(), kCode + 16) << "nothing stops it before the spin";
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopRequest);
}

TEST_F(Units, SoftwareBreakpointStopIsABreakpoint) {
    ASSERT_NO_FATAL_FAILURE(Load({kNop, kNop, kNop, kSpin}));
    std::uint8_t replaced[4];
    ASSERT_EQ(engine::BreakSet(kCode + 8, engine::kBreakSoftware, engine::kBreakPattern, replaced),
              engine::BreakResult::kOk);
    EXPECT_EQ(RunToStop(), kCode + 8);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopBreakpoint);
}

TEST_F(Units, StopReasonIsNoneWhileRunning) {
    ASSERT_NO_FATAL_FAILURE(Load({kSpin}));
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopRequest) << "attached";
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopNone);
}

// A counting loop at 0: MOV r1, #0x9000; loop: ADD r2, r2, #1; STR r2, [r1]; B loop.
const std::vector<std::uint32_t> kCountingLoop = {0xE3A01A09, 0xE2822001, 0xE5812000, 0xEAFFFFFC};
// The same loop in Thumb code at 0x10: MOV r1, #0x9000; ADD r3, pc, #5;
// BX r3; NOP; then ADDS r2, #1; STR r2, [r1]; B loop.
const std::vector<std::uint32_t> kThumbCountingLoop = {0xE3A01A09, 0xE28F3005, 0xE12FFF13,
                                                       kNop,       0x600A3201, 0x0000E7FC};

struct LoopCase {
    const char* name;
    const std::vector<std::uint32_t>* program;
    std::uint32_t add, store, branch;  // the loop's three instructions
};
const LoopCase kLoops[] = {{"Arm", &kCountingLoop, 4, 8, 12}, {"Thumb", &kThumbCountingLoop, 0x10, 0x12, 0x14}};

class HaltInPlace : public Units, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(HaltInPlace, StopsARunningProgramWhereItIsAndItRunsOn) {
    const LoopCase& loop = GetParam();
    Poke(0, LittleEndian(*loop.program));
    ASSERT_EQ(engine::TargetSysDown(), engine::SysDownResult::kOk);  // the core let go from address 0
    platform::SleepMs(2);
    ASSERT_TRUE(Board().Running());
    std::uint32_t pc = 0;
    ASSERT_EQ(engine::TargetHaltInPlace(&pc), engine::AttachResult::kOk);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    EXPECT_TRUE(pc == loop.add || pc == loop.store || pc == loop.branch) << std::hex << pc;
    EXPECT_EQ((engine::g_regSnapshot[engine::kRegCpsr] & 0x20) != 0, loop.program == &kThumbCountingLoop);
    const std::uint32_t count = WordAt(kData);
    EXPECT_GT(count, 10u) << "it had been running";
    // r2 is the count, one ahead when the stop fell between ADD and STR.
    EXPECT_EQ(engine::g_regSnapshot[2] - count, pc == loop.store ? 1u : 0u);
    EXPECT_EQ(engine::g_regSnapshot[1], kData);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopRequest);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(2);
    ASSERT_EQ(engine::TargetStop(nullptr), engine::StopResult::kOk);
    EXPECT_GT(WordAt(kData), count + 10) << "it ran on from where it was";
    std::uint32_t again = 0;
    ASSERT_EQ(engine::TargetHaltInPlace(&again), engine::AttachResult::kOk);
    EXPECT_EQ(again, engine::g_regSnapshot[engine::kRegPc]) << "already halted: nothing changes but the state";
}

INSTANTIATE_TEST_SUITE_P(Loops, HaltInPlace, ::testing::ValuesIn(kLoops),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Units, ResetHaltStopsBeforeTheFirstInstructionWithTheResetState) {
    Poke(0, LittleEndian(kCountingLoop));
    ASSERT_EQ(engine::TargetSysDown(), engine::SysDownResult::kOk);
    platform::SleepMs(2);
    ASSERT_EQ(engine::TargetHaltInPlace(nullptr), engine::AttachResult::kOk);
    ASSERT_EQ(engine::BreakSet(kCode, engine::kBreakHardware, 0, nullptr), engine::BreakResult::kOk);
    const std::uint32_t count = WordAt(kData);
    const std::uint32_t r1 = engine::g_regSnapshot[1];
    Poke(kData, LittleEndian({0}));
    std::int32_t how = -1;
    ASSERT_EQ(engine::TargetResetHalt(&how), engine::AttachResult::kOk);
    EXPECT_EQ(how, engine::kResetHaltAtVector);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegPc], 0u);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegCpsr], 0xD3u);
    EXPECT_EQ(engine::g_regSnapshot[1], r1) << "the MOV at 0 has not run";
    EXPECT_EQ(WordAt(kData), 0u);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    ExpectDescribedHaltedUnits();
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, kCode) << "the hardware breakpoint kept";
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(2);
    ASSERT_EQ(engine::TargetStop(nullptr), engine::StopResult::kOk);
    EXPECT_GT(WordAt(kData), 10u) << "and it starts from there";
}

// From a running program: what the host set on the units (the hardware
// breakpoint in unit 0, a lease of unit 1) still stops the program after it.
TEST_F(Units, ResetHaltFromARunningCoreKeepsTheBreakpointAndTheLease) {
    Poke(0, LittleEndian(kCountingLoop));
    ASSERT_EQ(engine::TargetSetPC(0), engine::StateResult::kOk);
    ASSERT_EQ(engine::BreakSet(kCode + 12, engine::kBreakHardware, 0, nullptr), engine::BreakResult::kOk);
    ASSERT_EQ(engine::UnitBreakSet(kCode + 4), engine::UnitResult::kOk);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(2);
    ASSERT_TRUE(Board().Running());
    std::int32_t how = -1;
    ASSERT_EQ(engine::TargetResetHalt(&how), engine::AttachResult::kOk);
    EXPECT_EQ(how, engine::kResetHaltAtVector);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, kCode + 12u) << "the hardware breakpoint kept";
    ASSERT_NO_FATAL_FAILURE(Load({kNop, kNop, kNop, kNop, kSpin}));
    EXPECT_EQ(RunToStop(), kCode + 4) << "the lease of unit 1 kept";
    ASSERT_EQ(engine::UnitClear(1), engine::UnitResult::kOk);
    EXPECT_EQ(RunToStop(), kCode + 12);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopBreakpoint);
}

// The boot memory gone from address 0 (as a remap leaves it): the fetch at
// the reset vector aborts and no breakpoint stops it, so the core is
// stopped by a debug request and given the reset state by hand.
TEST_F(Units, ResetHaltFallsBackToTheSoftFormWhenTheVectorFetchAborts) {
    Board().Mem().RemoveAllRegions();
    ASSERT_GE(Board().Mem().AddRam(0x1000, 0x100000), 0);
    std::int32_t how = -1;
    ASSERT_EQ(engine::TargetResetHalt(&how), engine::AttachResult::kOk);
    EXPECT_EQ(how, engine::kResetHaltSoft);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegPc], 0u);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegCpsr], 0xD3u);
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, 0x13u) << "Supervisor mode";
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    ExpectDescribedHaltedUnits();
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, engine::HardwareBreakAddress());
}

}  // namespace

namespace {

// The same stop OpenOCD 0.12 reports for "wp COUNTER 4 w" on this program
// over arm7sim-bitbang (tests/sim/openocd): halted due to watchpoint with
// the PC at spin + 8, right after the store that bumps the counter.
TEST(UnitsAgainstOpenocd, WriteWatchpointStopsWhereOpenocdStops) {
    const std::string elf = std::string(A7_FIRMWARE_DIR) + "/regs_arm.elf";
    auto bytes = sim::ReadFileBytes(elf);
    ASSERT_TRUE(bytes) << elf;
    sim::ElfImage image;
    ASSERT_EQ(sim::ParseElf(*bytes, image), sim::ImageError::None);
    const auto spin = image.Symbol("spin");
    ASSERT_TRUE(spin);
    ASSERT_NO_FATAL_FAILURE(memtest::StartSession());
    ASSERT_TRUE(Board().LoadImage({elf, 0}));
    // As OpenOCD's "halt": the program is in its spin loop by then.
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    platform::SleepMs(5);
    ASSERT_EQ(engine::TargetStop(nullptr), engine::StopResult::kOk);
    ASSERT_EQ(engine::UnitWatchSet(1, fw::kCounterAddr, 4, engine::kWatchWrite, false, 0, 0), engine::UnitResult::kOk);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    for (int ms = 0; ms < 50 && Board().Running(); ++ms) platform::SleepMs(1);
    std::uint32_t pc = 0;
    ASSERT_EQ(engine::TargetStop(&pc), engine::StopResult::kOk);
    EXPECT_EQ(engine::UnitStopReason(), engine::kStopWatchpoint);
    EXPECT_EQ(pc, *spin + 8);
    memtest::ResetLibrary();
}

}  // namespace
