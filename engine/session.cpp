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

std::int32_t AttachAndStop() {
    if (cable::CableInit() != cable::kCableOk) return kErrNoInterface;
    if (cable::CheckID() != cable::kCableOk) return kErrNoTarget;
    cable::TapReset(true);
    platform::SleepMs(kAttachSettleMs);
    if (ArmEnterDebug() != kOk) return kErrNoTarget;
    // The hardware-breakpoint unit compares against whatever its address
    // register held since power-up (0 after an EmbeddedICE reset, which
    // would stop the first run at once): it matches nothing until the host
    // sets a breakpoint.
    SetHardwareBreak(kNoHardwareBreak);
    UnitsForget();
    SetStopReason(kStopRequest);
    return kOk;
}

std::int32_t TargetAttach() {
    if (!cable::TransportOpen()) return kErrNoInterface;
    if (g_sessionState == SESSION_ATTACHED) return kOk;
    if (const std::int32_t stopped = AttachAndStop(); stopped != kOk) return stopped;
    // The program starts again from the reset vector, which is ARM code,
    // whichever state the core happened to stop in.
    ArmSetReg(kRegPc, 0, 1);
    SetHaltedInArm(true);
    SetSessionState(SESSION_ATTACHED);
    ArmSaveRegs();
    return kOk;
}

namespace {

// The core released and the TAP parked: system down without the adapter.
std::int32_t ReleaseTarget() {
    // Before any open there is no port to drive: the target counts as down.
    if (g_sessionState == SESSION_SYSDOWN || g_sessionState == SESSION_NONE) {
        cable::TapForgetIdle();
        return kSysDownAlready;
    }
    // Neither DBGACK nor nMREQ: the core runs and is stopped first.
    if ((GetICEReg(ARMICE_DEBUG_ST) & kDbgStHalted) == 0) {
        if (ArmEnterDebug() != kOk) {
            cable::TapForgetIdle();
            return kSysDownNoStop;
        }
        platform::SleepMs(kSysDownSettleMs);
    }
    ArmRestart();
    cable::TapReset(false);
    SetSessionState(SESSION_SYSDOWN);
    return kOk;
}

}  // namespace

std::int32_t TargetSysDown() {
    const std::int32_t result = ReleaseTarget();
    // Whatever the outcome, the adapter ends fast operation and forgets its
    // registers.
    cable::AdapterReset();
    return result;
}

std::int32_t TargetReset() {
    ReleaseTarget();
    // A cable that wires nSRST resets the board before the attach; on one
    // that does not this does nothing.
    cable::PulseSrst();
    return TargetAttach();
}

std::int32_t TargetRun() {
    if (g_sessionState == SESSION_RUNNING) return kOk;
    if (!IsHalted()) return kErrState;
    ArmRestoreRegs();
    ArmResume();
    SetStopReason(kStopNone);
    SetSessionState(SESSION_RUNNING);
    return kOk;
}

std::int32_t TargetStop(std::uint32_t* stopPc) {
    if (g_sessionState == SESSION_STOPPED) {
        if (stopPc) *stopPc = g_regSnapshot[kRegPc];
        return kOk;
    }
    if (g_sessionState != SESSION_RUNNING) return kErrState;
    RoutineForget();  // a routine stopped as the program: its registers are the snapshot's now
    const std::int32_t result = ArmEnterDebug() == kOk ? kOk : kStopNotAcknowledged;
    CommitStopReason();
    SetSessionState(SESSION_STOPPED);
    ArmSaveRegs();
    if (stopPc) *stopPc = g_regSnapshot[kRegPc];
    return result;
}

std::int32_t TargetSetPC(std::uint32_t value) {
    if (!IsHalted()) return kErrState;
    ArmSetReg(kRegPc, value, 1);
    ArmSaveRegs();
    return kOk;
}

std::uint32_t ArmGetStatus() {
    std::uint32_t status = GetICEReg(ARMICE_DEBUG_ST) & kStatusKeep;
    if (!g_haltedInArm) status |= kDbgStTbit;
    return status | (static_cast<std::uint32_t>(g_sessionState) << kStatusSessionShift);
}

std::int32_t ReadIceRegs(std::uint32_t buffer[kIceDumpWords]) {
    if (!buffer) return kErrParam;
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
    return kOk;
}

}  // namespace engine
