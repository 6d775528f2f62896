// The target's reset lines on a cable that wires them (cable_kind.h): nTRST
// pulsed at open, nSRST pulsed where the adapter would reset the target.
#include "cable/state.h"

#include "platform/platform.h"

namespace cable {

std::int32_t g_srstHoldMs = kSrstHoldDefaultMs;
std::int32_t g_srstSettleMs = kSrstSettleDefaultMs;

namespace {
// nTRST is asynchronous (IEEE 1149.1): any low time resets the TAPs; a
// millisecond covers the RC filter boards put on the line.
constexpr int kTrstHoldMs = 1;
}  // namespace

void PulseTrst() {
    if (!CableHasLine(ActiveCable().ntrst) || !LptSelected()) return;
    SetResetLines(true, false);
    platform::SleepMs(kTrstHoldMs);
    SetResetLines(false, false);
}

bool SrstWired() { return CableHasLine(ActiveCable().nsrst) && LptSelected(); }

bool PulseSrst() {
    if (!SrstWired()) return false;
    SetResetLines(false, true);
    platform::SleepMs(g_srstHoldMs);
    SetResetLines(false, false);
    platform::SleepMs(g_srstSettleMs);
    return true;
}

void ResetLinesResetForTest() {
    g_srstHoldMs = kSrstHoldDefaultMs;
    g_srstSettleMs = kSrstSettleDefaultMs;
}

}  // namespace cable
