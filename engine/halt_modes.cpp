#include "engine/halt_modes.h"
#include "engine/state.h"

#include "cable/cable.h"
#include "engine/arm_opcodes.h"
#include "engine/breakpoints.h"
#include "engine/halt.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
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

bool CoreHalted() { return (GetICEReg(ARMICE_DEBUG_ST) & kDbgStHalted) == kDbgStHalted; }

// Unit 0 as a breakpoint on the fetch at the reset vector, unit 1 off.
void ArmVectorUnit() {
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlOff);
    SetICEReg(ARMICE_WP1_CTRL, kWpCtrlOff);
    SetICEReg(ARMICE_WP0_ADDR, kResetVector);
    SetICEReg(ARMICE_WP0_ADDR_MASK, kWpAddrMaskBit0);
    SetICEReg(ARMICE_WP0_DATA_MASK, kWpMaskAll);
    SetICEReg(ARMICE_WP0_CTRL_MASK, kWpMaskOpc);
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlFetch);
}

// The core's interrupts left to its CPSR once it runs.
void LeaveInterruptsToCore() {
    SetICEReg(ARMICE_DEBUG_CTRL, GetICEReg(ARMICE_DEBUG_CTRL) & kDbgCtrlKeep & ~kDbgCtrlIntdis);
}

// As long as a stop waits for the core; true when it is halted.
bool WaitForHalt() {
    platform::SleepMs(kStopSettleMs);
    for (int poll = 0; poll < kStopPolls; ++poll) {
        if (CoreHalted()) return true;
        platform::SleepMs(kStopPollMs);
    }
    return CoreHalted();
}

// Without a reset line: the core let go at 0 with the reset CPSR. True when
// unit 0 stopped it there.
bool RunToResetVector() {
    ArmVectorUnit();
    ArmSetReg(kRegCpsr, kResetCpsr, 1);
    LeaveInterruptsToCore();
    LeaveDebugAtZero();
    return WaitForHalt();
}

// With nSRST: the pulse resets the core (Supervisor, IRQ and FIQ off, PC 0,
// out of debug state) and the board's peripherals; the EmbeddedICE is reset
// only by nTRST, so unit 0 keeps its match and stops the core at its first
// fetch. The TAP is left in Run-Test/Idle with chain 2 selected, as the
// unit writes left it. True when it stopped there.
bool ResetToResetVector() {
    ArmVectorUnit();
    LeaveInterruptsToCore();
    cable::PulseSrst();
    return WaitForHalt();
}

}  // namespace

std::int32_t TargetHaltInPlace(std::uint32_t* pc) {
    if (!cable::TransportOpen()) return kErrNoInterface;
    if (g_sessionState != SESSION_ATTACHED && g_sessionState != SESSION_STOPPED) {
        if (const std::int32_t stopped = AttachAndStop(); stopped != kOk) return stopped;
        SetSessionState(SESSION_ATTACHED);
        ArmSaveRegs();
    }
    SetSessionState(SESSION_ATTACHED);
    if (pc) *pc = g_regSnapshot[kRegPc];
    return kOk;
}

std::int32_t TargetResetHalt(std::int32_t* how) {
    if (!IsHalted()) {
        if (const std::int32_t halted = TargetHaltInPlace(nullptr); halted != kOk) return halted;
    }
    const std::uint32_t kept = HardwareBreakAddress();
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
    const bool stopped = ArmEnterDebug() == kOk;
    // The core was halted before the pulse: a board whose nSRST did not reach
    // the core finds it halted where it was, not at 0.
    if (stopped && line && atVector) {
        std::uint32_t pc = ~kResetVector;
        atVector = ArmGetReg(kRegPc, &pc) == kOk && pc == kResetVector;
    }
    SetHardwareBreak(kept);
    if (!stopped) {
        SetSessionState(SESSION_RUNNING);  // the core runs on; a stop may try again
        return kErrNoTarget;
    }
    if (!atVector) {
        ArmSetReg(kRegCpsr, kResetCpsr, 1);
        ArmSetReg(kRegPc, kResetVector, 1);
    }
    SetHaltedInArm(true);
    SetStopReason(kStopRequest);
    SetSessionState(SESSION_ATTACHED);
    ArmSaveRegs();
    if (how) *how = !atVector ? kResetHaltSoft : line ? kResetHaltLine : kResetHaltAtVector;
    return kOk;
}

}  // namespace engine
