#include "engine/halt_modes.h"
#include "engine/state.h"

#include "cable/cable.h"
#include "engine/arm_opcodes.h"
#include "engine/breakpoints.h"
#include "engine/halt.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/routine_call.h"
#include "engine/scan_chain.h"
#include "engine/session.h"
#include "engine/units.h"
#include "platform/platform.h"

namespace engine {

namespace {

constexpr std::uint32_t kResetVector = 0;
// The CPSR the core takes at reset: Supervisor mode, IRQ and FIQ disabled,
// ARM state.
constexpr std::uint32_t kResetCpsr = arm::kPsrIrqMask | arm::kPsrFiqMask | arm::kModeSvc;

// Unit 0 as a breakpoint on the fetch at the reset vector, unit 1 off.
void ArmVectorUnit() {
    WatchpointUnitsOff();
    SetICEReg(ARMICE_WP0_ADDR, kResetVector);
    ArmUnit0OnFetch();
}

// The core's interrupts left to its CPSR once it runs.
void LeaveInterruptsToCore() { DebugCtrlWith(0, kDbgCtrlKeep & ~kDbgCtrlIntdis); }

// As long as a stop waits for the core; true when it is halted.
bool WaitForHalt() { return WaitForStop() == kDbgStHalted; }

// Without a reset line: the core let go at 0 with the reset CPSR. True when
// unit 0 stopped it there.
bool RunToResetVector() {
    ArmVectorUnit();
    SetCoreReg(kRegCpsr, kResetCpsr);
    LeaveInterruptsToCore();
    LeaveDebugAtZero();
    return WaitForHalt();
}

// With nSRST: the pulse resets the core (Supervisor, IRQ and FIQ off, PC 0,
// out of debug state) and the board's peripherals; the EmbeddedICE is reset
// only by nTRST, so unit 0 keeps its match and stops the core at its first
// fetch. The TAP is left in Run-Test/Idle with chain 2 selected, as the
// unit writes left it. True when it stopped there; false too when no pulse
// was made (the caller asks only where the cable wires nSRST).
bool ResetToResetVector() {
    ArmVectorUnit();
    LeaveInterruptsToCore();
    return cable::PulseSrst() && WaitForHalt();
}

}  // namespace

AttachResult TargetHaltInPlace(std::uint32_t* pc) {
    if (!cable::TransportOpen()) return AttachResult::kErrNoInterface;
    if (g_sessionState != SESSION_ATTACHED && g_sessionState != SESSION_STOPPED) {
        if (const AttachResult stopped = AttachAndStop(); stopped != AttachResult::kOk) return stopped;
        SetSessionState(SESSION_ATTACHED);
        static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, just entered
    }
    SetSessionState(SESSION_ATTACHED);
    if (pc) *pc = g_regSnapshot[kRegPc];
    return AttachResult::kOk;
}

AttachResult TargetResetHalt(std::int32_t* how) {
    // What the host set on the units outlives the reset-halt: the address
    // is read before anything below can write unit 0.
    const std::uint32_t kept = HardwareBreakAddress();
    if (g_sessionState == SESSION_RUNNING) {
        // Stopped as a stop command stops it: the TAP is already in use and
        // the breakpoint and the leases stay the host's.
        RoutineForget();
        if (ArmEnterDebug() != EnterDebugResult::kOk) return AttachResult::kErrNoTarget;
        SetSessionState(SESSION_ATTACHED);
        static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, just entered
    } else if (!IsHalted()) {
        if (const AttachResult halted = TargetHaltInPlace(nullptr); halted != AttachResult::kOk) return halted;
    }
    const bool line = cable::SrstWired();
    bool atVector = line ? ResetToResetVector() : RunToResetVector();
    // A fetch that aborts is never stopped by a breakpoint (the abort wins),
    // and the abort vector's fetch aborts too: a debug request stops the core
    // at the next instruction boundary, exception entries included.
    // DBGRQ is synchronised to the TAP: it reaches the core while the TAP
    // rests in Run-Test/Idle (with chain 2 selected, which clocks nothing).
    if (!atVector) {
        SetICEReg(ARMICE_DEBUG_CTRL, GetICEReg(ARMICE_DEBUG_CTRL) | kDbgCtrlDbgrq);
        for (int poll = 0; poll < kStopPolls; ++poll) {
            cable::BitBangPath().ScanIR(kIrBits, kJtagIntest, true);
            platform::SleepMs(kStopPollMs);
            if (CoreHalted()) break;
        }
    }
    const bool stopped = ArmEnterDebug() == EnterDebugResult::kOk;
    // The core was halted before the pulse: a board whose nSRST did not reach
    // the core finds it halted where it was, not at 0.
    if (stopped && line && atVector) {
        atVector = CoreReg(kRegPc) == kResetVector;
    }
    SetHardwareBreak(kept);
    if (!stopped) {
        SetSessionState(SESSION_RUNNING);  // the core runs on; a stop may try again
        return AttachResult::kErrNoTarget;
    }
    if (!atVector) {
        SetCoreReg(kRegCpsr, kResetCpsr);
        SetCoreReg(kRegPc, kResetVector);
    }
    SetHaltedInArm(true);
    SetStopReason(kStopRequest);
    SetSessionState(SESSION_ATTACHED);
    static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, just entered
    if (how) *how = !atVector ? kResetHaltSoft : line ? kResetHaltLine : kResetHaltAtVector;
    return AttachResult::kOk;
}

}  // namespace engine
