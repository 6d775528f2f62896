#include "engine/session.h"
#include "engine/state.h"

#include "cable/cable.h"
#include "engine/breakpoints.h"
#include "engine/dcc.h"
#include "engine/halt.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/routine_call.h"
#include "engine/scan_chain.h"
#include "engine/units.h"
#include "platform/platform.h"

namespace engine {
namespace {

constexpr int kAttachSettleMs = 1;
constexpr int kSysDownSettleMs = 10;
constexpr std::uint32_t kStatusKeep = kDbgStDbgack | kDbgStTbit;
constexpr int kStatusSessionShift = 8;

constexpr int kIceDumpOrder[kIceDumpWords] = {
    ARMICE_DEBUG_CTRL, ARMICE_DEBUG_ST,      ARMICE_COMMS_CTRL, ARMICE_COMMS_DATA,
    ARMICE_WP0_ADDR,   ARMICE_WP0_ADDR_MASK, ARMICE_WP0_DATA,   ARMICE_WP0_DATA_MASK,
    ARMICE_WP0_CTRL,   ARMICE_WP0_CTRL_MASK, ARMICE_WP1_ADDR,   ARMICE_WP1_ADDR_MASK,
    ARMICE_WP1_DATA,   ARMICE_WP1_DATA_MASK, ARMICE_WP1_CTRL,   ARMICE_WP1_CTRL_MASK,
};

}  // namespace

AttachResult AttachAndStop() {
    if (cable::CableInit() != cable::InitResult::kCableOk) return AttachResult::kErrNoInterface;
    if (cable::CheckID() != cable::IdResult::kCableOk) return AttachResult::kErrNoTarget;
    cable::TapReset(true);
    platform::SleepMs(kAttachSettleMs);
    if (ArmEnterDebug() != EnterDebugResult::kOk) return AttachResult::kErrNoTarget;
    // The hardware-breakpoint unit compares against whatever its address
    // register held since power-up (0 after an EmbeddedICE reset, which
    // would stop the first run at once): it matches nothing until the host
    // sets a breakpoint.
    SetHardwareBreak(kNoHardwareBreak);
    UnitsForget();
    // The core taken afresh: a routine it ran is over, and the registers
    // kept aside for it no longer describe the program (the caller takes a
    // new snapshot).
    RoutineForget();
    SetStopReason(kStopRequest);
    return AttachResult::kOk;
}

AttachResult TargetAttach() {
    if (!cable::TransportOpen()) return AttachResult::kErrNoInterface;
    if (g_sessionState == SESSION_ATTACHED) return AttachResult::kOk;
    if (const AttachResult stopped = AttachAndStop(); stopped != AttachResult::kOk) return stopped;
    // The program starts again from the reset vector, which is ARM code,
    // whichever state the core happened to stop in.
    SetCoreReg(kRegPc, 0);
    SetHaltedInArm(true);
    SetSessionState(SESSION_ATTACHED);
    static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, just entered
    return AttachResult::kOk;
}

namespace {

// The core released and the TAP parked: system down without the adapter.
SysDownResult ReleaseTarget() {
    // Before any open there is no port to drive: the target counts as down.
    if (g_sessionState == SESSION_SYSDOWN || g_sessionState == SESSION_NONE) {
        cable::TapForgetIdle();
        return SysDownResult::kSysDownAlready;
    }
    // Neither DBGACK nor nMREQ: the core runs and is stopped first.
    if ((GetICEReg(ARMICE_DEBUG_ST) & kDbgStHalted) == 0) {
        if (ArmEnterDebug() != EnterDebugResult::kOk) {
            cable::TapForgetIdle();
            return SysDownResult::kSysDownNoStop;
        }
        platform::SleepMs(kSysDownSettleMs);
    }
    ArmRestart();
    cable::TapReset(false);
    RoutineForget();  // the core runs from address 0: no routine to end
    SetSessionState(SESSION_SYSDOWN);
    return SysDownResult::kOk;
}

}  // namespace

SysDownResult TargetSysDown() {
    const SysDownResult result = ReleaseTarget();
    // Whatever the outcome, the adapter ends fast operation and forgets its
    // registers.
    cable::AdapterReset();
    return result;
}

AttachResult TargetReset() {
    // The attach below stops the core whatever system down found: already
    // down, or running on when it would not stop.
    static_cast<void>(ReleaseTarget());
    // A cable that wires nSRST resets the board before the attach; on one
    // that does not this does nothing, and the attach alone takes the core.
    static_cast<void>(cable::PulseSrst());
    return TargetAttach();
}

StateResult TargetRun() {
    if (g_sessionState == SESSION_RUNNING) return StateResult::kOk;
    if (!IsHalted()) return StateResult::kErrState;
    static_cast<void>(ArmRestoreRegs());  // refused only outside the halted states, checked above
    ArmResume();
    SetStopReason(kStopNone);
    SetSessionState(SESSION_RUNNING);
    return StateResult::kOk;
}

StopResult TargetStop(std::uint32_t* stopPc) {
    if (g_sessionState == SESSION_STOPPED) {
        if (stopPc) *stopPc = g_regSnapshot[kRegPc];
        return StopResult::kOk;
    }
    if (g_sessionState != SESSION_RUNNING) return StopResult::kErrState;
    RoutineForget();  // a routine stopped as the program: its registers are the snapshot's now
    const StopResult result =
        ArmEnterDebug() == EnterDebugResult::kOk ? StopResult::kOk : StopResult::kStopNotAcknowledged;
    CommitStopReason();
    SetSessionState(SESSION_STOPPED);
    static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, just entered
    if (stopPc) *stopPc = g_regSnapshot[kRegPc];
    return result;
}

StateResult TargetSetPC(std::uint32_t value) {
    if (!IsHalted()) return StateResult::kErrState;
    SetCoreReg(kRegPc, value);
    static_cast<void>(ArmSaveRegs());  // refused only outside the halted states, checked above
    return StateResult::kOk;
}

std::uint32_t ArmGetStatus() {
    std::uint32_t status = GetICEReg(ARMICE_DEBUG_ST) & kStatusKeep;
    if (!g_haltedInArm) status |= kDbgStTbit;
    return status | (static_cast<std::uint32_t>(g_sessionState) << kStatusSessionShift);
}

DumpResult ReadIceRegs(std::uint32_t buffer[kIceDumpWords]) {
    if (!buffer) return DumpResult::kErrParam;
    std::uint32_t commsCtrl = 0;
    for (int i = 0; i < kIceDumpWords; ++i) {
        buffer[i] = GetICEReg(kIceDumpOrder[i]);
        // Comms control is read just before comms data: when it showed W,
        // this capture took the target's word, which the comms channel's
        // read still delivers.
        if (kIceDumpOrder[i] == ARMICE_COMMS_CTRL) commsCtrl = buffer[i];
        if (kIceDumpOrder[i] == ARMICE_COMMS_DATA && commsCtrl != kIceParked && (commsCtrl & kCommsCtrlW) != 0)
            DccKeepCaptured(buffer[i]);
    }
    return DumpResult::kOk;
}

}  // namespace engine
