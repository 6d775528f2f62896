// Comms channel transfers over scan chain 2 (see dcc.h).
#include "engine/dcc.h"
#include "engine/state.h"

#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"

namespace engine {
namespace {

// Words of the target's that captures of comms data made outside DccRead
// took out of the channel, oldest first. Full, the oldest gives way.
std::uint32_t g_dccKept[kDccMaxWords] = {};
int g_dccKeptCount = 0;

// Comms control as the TAP reads it; a parked TAP (all ones) shows nothing.
std::uint32_t CommsCtrl() {
    const std::uint32_t ctrl = GetICEReg(ARMICE_COMMS_CTRL);
    return ctrl == kIceParked ? 0 : ctrl;
}

}  // namespace

DccResult DccRead(std::uint32_t* words, int max, int* count) {
    if (!words || !count || max < 1 || max > kDccMaxWords) return DccResult::kErrParam;
    if (!InSession()) return DccResult::kErrState;
    int n = 0;
    int kept = 0;
    while (n < max && kept < g_dccKeptCount) words[n++] = g_dccKept[kept++];
    for (int i = kept; i < g_dccKeptCount; ++i) g_dccKept[i - kept] = g_dccKept[i];
    g_dccKeptCount -= kept;
    // The core goes on running between the scans: each word is read only
    // after comms control has shown it.
    while (n < max && (CommsCtrl() & kCommsCtrlW) != 0) words[n++] = GetICEReg(ARMICE_COMMS_DATA);
    *count = n;
    return DccResult::kOk;
}

DccResult DccWrite(std::uint32_t word, int* written) {
    if (!written) return DccResult::kErrParam;
    if (!InSession()) return DccResult::kErrState;
    *written = 0;
    if ((GetICEReg(ARMICE_COMMS_CTRL) & kCommsCtrlR) != 0) return DccResult::kOk;
    SetICEReg(ARMICE_COMMS_DATA, word);
    *written = 1;
    return DccResult::kOk;
}

void DccKeepCaptured(std::uint32_t word) {
    if (g_dccKeptCount == kDccMaxWords) {
        for (int i = 1; i < kDccMaxWords; ++i) g_dccKept[i - 1] = g_dccKept[i];
        --g_dccKeptCount;
    }
    g_dccKept[g_dccKeptCount++] = word;
}

void DccResetForTest() {
    for (std::uint32_t& w : g_dccKept) w = 0;
    g_dccKeptCount = 0;
}

}  // namespace engine
