#include "engine/routine_call.h"
#include "engine/state.h"

#include <algorithm>

#include "engine/arm_opcodes.h"
#include "engine/halt.h"
#include "engine/result_codes.h"
#include "engine/session_state.h"
#include "engine/units.h"

namespace engine {
namespace {

// The program's view while a routine runs.
struct Held {
    bool active = false;
    std::uint32_t snapshot[kSnapshotWords] = {};
    std::int32_t haltedInArm = 1;
    std::int32_t sessionState = SESSION_STOPPED;
};
Held g_held;

constexpr std::uint32_t kLowMask = (1u << kLowRegs) - 1;

}  // namespace

std::int32_t RoutineRun(std::uint32_t entry, std::uint32_t cpsr, std::uint32_t mask, const std::uint32_t low[kLowRegs]) {
    if (!IsHalted() || g_held.active) return kErrState;
    const std::uint32_t mode = cpsr & arm::kPsrModeMask;
    if ((entry & arm::kWordOffsetMask) != 0 || mode == 0 || !ValidModeArg(mode) || (mask & ~kLowMask) != 0 ||
        (mask != 0 && low == nullptr))
        return kErrParam;
    g_held.active = true;
    std::copy(g_regSnapshot, g_regSnapshot + kSnapshotWords, g_held.snapshot);
    g_held.haltedInArm = g_haltedInArm;
    g_held.sessionState = g_sessionState;
    // The CPSR goes through r0, so the low registers follow it. The debug
    // sequences run in ARM state; the routine returns to ARM code.
    ArmSetReg(kRegCpsr, cpsr, 1);
    for (int r = 0; r < kLowRegs; ++r)
        if ((mask >> r) & 1u) ArmSetReg(r, low[r], 1);
    SetHaltedInArm(true);
    SetSnapshotPc(entry);
    ArmResume();
    std::copy(g_held.snapshot, g_held.snapshot + kSnapshotWords, g_regSnapshot);
    SetSessionState(SESSION_RUNNING);
    return kOk;
}

std::int32_t RoutineEnd(int results, std::uint32_t out[kRoutineResultWords]) {
    if (!g_held.active || g_sessionState != SESSION_RUNNING) return kErrState;
    if (results < 0 || results >= kRoutineResultWords) return kErrParam;
    if (ArmEnterDebug() != kOk) return kStopNotAcknowledged;
    g_held.active = false;
    // Each register read is a captured transfer: only those asked for.
    for (int r = 0; r < kRoutineResultWords - 1; ++r) out[r] = 0;
    for (int r = 0; r < results; ++r) ArmGetReg(r, &out[r]);
    ArmGetReg(kRegPc, &out[kRoutineResultWords - 1]);
    // The core back in the program's mode, so that registers banked away
    // from it are reached as after the program's own stop.
    ArmSetReg(kRegCpsr, g_held.snapshot[kRegCpsr], 1);
    std::copy(g_held.snapshot, g_held.snapshot + kSnapshotWords, g_regSnapshot);
    SetHaltedInArm(g_held.haltedInArm != 0);
    SetSessionState(g_held.sessionState);
    return kOk;
}

void RoutineForget() { g_held.active = false; }

void RoutineResetForTest() { g_held = Held{}; }

}  // namespace engine
