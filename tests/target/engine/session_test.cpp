// Attach, system down, run, stop and the status word on the simulated board.
#include "engine_target.h"
#include "engine/state.h"

#include "arm_loop.h"
#include "tests/common/halted_units.h"

namespace {

using enginetest::Board;
using enginetest::EngineTarget;
namespace prog = prog_arm_loop;

constexpr std::uint32_t kWpEnable = 0x100;  // watchpoint control ENABLE

// Each test starts with the program loaded but no cable opened. Tests call Open or OpenAndAttach
// themselves, so those that leave it out can demand a port access count of exactly zero.
class SessionTest : public EngineTarget {
protected:
    void SetUp() override { Boot(prog::kImage); }
};

// The word is the session value shifted left by 8, with 0x10 for the Thumb bit and 0x01 for debug
// acknowledge. Here 0xFF0011 is session 0xFF00 with both low bits set, answered without touching
// the port.
TEST_F(SessionTest, StatusWordBeforeAnyOpenShowsParkedTapAndNoSession) {
    EXPECT_EQ(engine::ArmGetStatus(), 0xFF0011u);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), 0u);
}

TEST_F(SessionTest, SystemDownBeforeAnyOpenLeavesThePortAloneAndAnswersAlreadyDown) {
    EXPECT_EQ(engine::TargetSysDown(), engine::SysDownResult::kSysDownAlready);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), 0u);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_NONE);
}

TEST_F(SessionTest, AttachStopsARunningProgramAndSetsThePcToZero) {
    Open();
    // Open alone gives session 0x200 (system down). Both low bits are still set although the core
    // is running, so they say nothing about the core until an attach.
    EXPECT_EQ(engine::ArmGetStatus(), 0x20011u);
    Wait(2);
    ASSERT_FALSE(Board().InDebug());
    // Read straight from the simulated core, so taking the baseline neither halts the program nor
    // uses the cable.
    const std::uint32_t iterationsBefore = Board().Core().Reg(0);

    ASSERT_EQ(engine::TargetAttach(), engine::AttachResult::kOk);

    EXPECT_TRUE(Board().InDebug());
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    // 0x30001 is session 0x300 with debug acknowledge set and the Thumb bit clear: from here on
    // the low bits describe the halted core.
    EXPECT_EQ(engine::ArmGetStatus(), 0x30001u);
    // Starts at 1 so that a read which reports success but stores nothing cannot pass the check
    // for zero.
    std::uint32_t pc = 1;
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegPc, &pc, 1), engine::RegResult::kOk);
    EXPECT_EQ(pc, 0u);
    // The snapshot holds what the program had in its registers.
    std::uint32_t r0 = 0;
    ASSERT_EQ(engine::TargetReadReg(0, 0, &r0, 1), engine::RegResult::kOk);
    EXPECT_EQ(r0, Board().Core().Reg(0));
    // Not an equality, because the program keeps counting between the baseline and the moment the
    // attach halts it.
    EXPECT_GE(r0, iterationsBefore);

    // A second attach does nothing at all.
    const std::uint64_t accesses = platform::simbind::SimPortAccesses();
    EXPECT_EQ(engine::TargetAttach(), engine::AttachResult::kOk);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), accesses);
}

TEST_F(SessionTest, RunAfterAttachStartsTheProgramAgainFromZero) {
    Open();
    Wait(3);
    ASSERT_EQ(engine::TargetAttach(), engine::AttachResult::kOk);
    const std::uint32_t iterationsAtAttach = Board().Core().Reg(0);
    // A floor on the old count, so that the comparison at the end has room: a restarted counter
    // must come out clearly below it.
    ASSERT_GT(iterationsAtAttach, 100u);

    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    // No Wait between run and stop. The restarted program gets far less time than the first run
    // had, which keeps its count below the old one.
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);

    // Restarted from zero: the counter is fresh, not continued.
    std::uint32_t r0 = 0;
    ASSERT_EQ(engine::TargetReadReg(0, 0, &r0, 1), engine::RegResult::kOk);
    EXPECT_LT(r0, iterationsAtAttach);
}

TEST_F(SessionTest, AttachToATargetThatDoesNotIdentifyFails) {
    if (!simtest::OnAdapter()) GTEST_SKIP() << "a TDO fault of the adapter's";
    sim::TargetConfig config;
    config.adapter.fault = sim::AdapterFault::TdoStuckLow;
    // Replaces the board that SetUp booted with one whose adapter has the fault; it has to come
    // before Open.
    Boot(prog::kImage, config);
    Open();
    EXPECT_EQ(engine::TargetAttach(), engine::AttachResult::kErrNoTarget);
    // The failed attach leaves the session where Open put it, so the host may simply try again.
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_SYSDOWN);
    EXPECT_FALSE(Board().InDebug());
}

TEST_F(SessionTest, AttachWithoutOpenAnswersNoInterface) {
    EXPECT_EQ(engine::TargetAttach(), engine::AttachResult::kErrNoInterface);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), 0u);
}

// Walks one session through its states in order; each call depends on the state the previous one
// left. A refused call must not move the state, while repeating a run or a stop that already
// succeeded answers kOk.
TEST_F(SessionTest, RefusedAndRepeatedTransitions) {
    Open();
    EXPECT_EQ(engine::TargetRun(), engine::StateResult::kErrState);
    EXPECT_EQ(engine::TargetStop(), engine::StopResult::kErrState);
    EXPECT_EQ(engine::TargetSetPC(0x40), engine::StateResult::kErrState);
    ASSERT_EQ(engine::TargetAttach(), engine::AttachResult::kOk);
    // Stop is refused in the attached state although the core is halted; it answers kOk only once
    // a run has taken place.
    EXPECT_EQ(engine::TargetStop(), engine::StopResult::kErrState);  // stop right after attach
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    EXPECT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_RUNNING);
    EXPECT_FALSE(Board().InDebug());
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    EXPECT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_STOPPED);
    EXPECT_TRUE(Board().InDebug());
}

TEST_F(SessionTest, StopReportsThePcWhereTheCoreStopped) {
    OpenAndAttach();
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(1);
    std::uint32_t stopPc = 0;
    ASSERT_EQ(engine::TargetStop(&stopPc), engine::StopResult::kOk);
    // The address handed to the caller and the snapshot must agree, since the snapshot's PC is
    // where the next run resumes.
    EXPECT_EQ(stopPc, engine::g_regSnapshot[engine::kRegPc]);
    EXPECT_GE(stopPc, prog::loop);
    // The upper bound is exclusive: a PC equal to done would mean the loop had already finished
    // before the stop.
    EXPECT_LT(stopPc, prog::done);
}

TEST_F(SessionTest, SystemDownReleasesTheCoreToRunFromZero) {
    OpenAndAttach();
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(2);
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);

    ASSERT_EQ(engine::TargetSysDown(), engine::SysDownResult::kOk);

    EXPECT_EQ(engine::g_sessionState, engine::SESSION_SYSDOWN);
    EXPECT_FALSE(Board().InDebug());
    // The same word as right after Open. Debug acknowledge reads as set although the core has just
    // been seen running, because the session is down.
    EXPECT_EQ(engine::ArmGetStatus(), 0x20011u);
    // Both watchpoint units off: nothing stops the program again.
    EXPECT_EQ(Board().Ice().Watchpoint(0).control & kWpEnable, 0u);
    EXPECT_EQ(Board().Ice().Watchpoint(1).control & kWpEnable, 0u);
    Wait(1);
    EXPECT_FALSE(Board().InDebug());
    EXPECT_LT(Board().Core().Reg(0), 0x30000u);
    // Once down, the next system down is refused as already down.
    EXPECT_EQ(engine::TargetSysDown(), engine::SysDownResult::kSysDownAlready);
}

TEST_F(SessionTest, ResetStopsTheRunningProgramAndAttachesAgain) {
    OpenAndAttach();
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(2);
    // Called with the program running and no stop before it. The session ends as attached rather
    // than stopped, with the PC back at 0.
    ASSERT_EQ(engine::TargetReset(), engine::AttachResult::kOk);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    EXPECT_TRUE(Board().InDebug());
    EXPECT_EQ(Snap(engine::kRegPc), 0u);
    // The program runs again from the start.
    ASSERT_NO_FATAL_FAILURE(RunAndStop());
    EXPECT_GE(Snap(engine::kRegPc), prog::loop);
    EXPECT_LT(Snap(engine::kRegPc), prog::done);
}

TEST_F(SessionTest, SetPcMovesTheResumePointAndTheCoreFollowsIt) {
    OpenAndAttach();
    ASSERT_EQ(engine::TargetSetPC(prog::done), engine::StateResult::kOk);
    EXPECT_EQ(engine::g_regSnapshot[engine::kRegPc], prog::done);
    // Taken before the run, which gives the core its registers back; any pass through the loop
    // would change r0.
    const std::uint32_t counter = Snap(0);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(1);
    EXPECT_EQ(Board().Core().Reg(0), counter);  // the loop never ran
    // The program stays at done once it gets there, so the PC can be compared exactly after a
    // wait.
    EXPECT_EQ(Board().Core().Pc(), prog::done);
}

TEST_F(SessionTest, IceDumpShowsTheBreakpointUnitsAsArmed) {
    OpenAndAttach();
    std::uint32_t words[engine::kIceDumpWords] = {};
    ASSERT_EQ(engine::ReadIceRegs(words), engine::DumpResult::kOk);

    const sim::WatchpointRegs& wp0 = Board().Ice().Watchpoint(0);
    const sim::WatchpointRegs& wp1 = Board().Ice().Watchpoint(1);
    // The target's units hold what the stop programmed...
    testsupport::ExpectUnitsAsAStopLeavesThem(wp0, wp1);
    // ...and the dump shows them in its order.
    const std::uint32_t expected[engine::kIceDumpWords] = {
        Board().Ice().DebugControl(),
        words[1],
        words[2],
        words[3],
        wp0.address,
        wp0.address_mask,
        wp0.data,
        wp0.data_mask,
        wp0.control,
        wp0.control_mask,
        wp1.address,
        wp1.address_mask,
        wp1.data,
        wp1.data_mask,
        wp1.control,
        wp1.control_mask,
    };
    // Words 1 to 3 were copied from the dump itself, so this loop really compares word 0 (debug
    // control), words 4 to 9 (watchpoint 0) and words 10 to 15 (watchpoint 1). For example, word 8
    // is watchpoint 0's control value.
    for (int i = 0; i < engine::kIceDumpWords; ++i) EXPECT_EQ(words[i], expected[i]) << "word " << i;
    EXPECT_EQ(words[1] & engine::kDbgStHalted, engine::kDbgStHalted);
    EXPECT_EQ(words[2] >> 28, 1u);  // EmbeddedICE version of the ARM7TDMI
    EXPECT_NE(words[0] & engine::kDbgCtrlIntdis, 0u);
}

}  // namespace

namespace {

// A core held in reset never fetches, so it never acknowledges a stop.
class UnresponsiveCoreTest : public enginetest::EngineTarget {
protected:
    void SetUp() override {
        Boot(prog_arm_loop::kImage);
        OpenAndAttach();
        ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
        // Reset is asserted only after attach and run have succeeded, as both need a core that
        // responds. Each test therefore begins with the session running and a core that cannot
        // halt.
        Board().SetSrst(true);
    }
    void TearDown() override {
        // Two of the tests end with reset still held, so it is released before the base class
        // cleans up.
        Board().SetSrst(false);
        EngineTarget::TearDown();
    }
};

TEST_F(UnresponsiveCoreTest, StopThatIsNotAcknowledgedStillEndsStopped) {
    EXPECT_EQ(engine::TargetStop(), engine::StopResult::kStopNotAcknowledged);
    // The session says stopped while the core is not in debug state: the stop request stays armed
    // in the target.
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_STOPPED);
    EXPECT_FALSE(Board().InDebug());
    // Watchpoint 0 is left matching every fetch: the core stops as soon as
    // it fetches again.
    Board().SetSrst(false);
    Wait(1);
    EXPECT_TRUE(Board().InDebug());
}

TEST_F(UnresponsiveCoreTest, SystemDownThatCannotStopTheCoreKeepsTheStateAndParksTheTap) {
    EXPECT_EQ(engine::TargetSysDown(), engine::SysDownResult::kSysDownNoStop);
    // System down has to halt the core before it can release it. When that fails the session stays
    // running, yet the TAP is parked, so register reads answer kIceParked instead of a value.
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_RUNNING);
    EXPECT_FALSE(cable::TapActive());
    EXPECT_EQ(engine::GetICEReg(engine::ARMICE_DEBUG_ST), engine::kIceParked);
}

TEST_F(UnresponsiveCoreTest, AttachToACoreThatDoesNotStopFails) {
    // An attach from the running state starts the cable again and tries to stop.
    EXPECT_EQ(engine::TargetAttach(), engine::AttachResult::kErrNoTarget);
    // The same error code as for a target that does not identify, but the session keeps the
    // running state it had before the call.
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_RUNNING);
    EXPECT_FALSE(Board().InDebug());
}

}  // namespace
