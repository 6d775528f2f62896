// The six exports: the library's whole outside face. No C++ exception may
// cross this boundary; every entry catches everything.
#include <cstdint>

#include "arm7jtag/arm7jtag.h"
#include "engine/progress.h"
#include "engine/session.h"
#include "engine/session_open.h"
#include "host/dispatch.h"
#include "host/instance.h"
#include "host/messages.h"
#include "host/records.h"
#include "host/transfer_status.h"
#include "platform/platform.h"

using host::g_entryLock;
using host::g_instanceOwner;
using host::g_transferLock;
using host::ResultRecord;

namespace {

constexpr std::int32_t kStatusRefused = JTAG_RESULT_REFUSED;
constexpr std::int32_t kStatusFailed = JTAG_RESULT_FAILED;
// Different from the lock failure, so that a caller can tell an inactive copy of the library from
// one that could not get in.
constexpr int kQueryRefused = -1;
constexpr int kQueryLockFailed = -256;  // 0xFFFFFF00

// Entry lock, then a wait until no background transfer holds the transfer
// lock (taken and given back at once: only the job starter keeps it).
bool TakeEntry() {
    // The entry lock comes first and stays held on success until LeaveEntry. If the second wait
    // fails it is given back, so a false answer leaves nothing held.
    if (!platform::WaitMutex(g_entryLock)) return false;
    if (!platform::WaitSemaphore(g_transferLock)) {
        platform::ReleaseMutex(g_entryLock);
        return false;
    }
    platform::ReleaseSemaphore(g_transferLock);
    return true;
}

void LeaveEntry() { platform::ReleaseMutex(g_entryLock); }

// Selector 0 asks for the ARM status; every other value, negative ones included, reads the cable
// lines.
int QueryStatus(int selector) {
    if (selector == 0) {
        return static_cast<int>(engine::ArmGetStatus());
    }
    return static_cast<int>(engine::CableLines());
}

}  // namespace

extern "C" {

void ARM7JTAG_CALL Dll_Jtag_Entry(void* p_jtag_input, void* p_jtag_output) {
    // Checked before the locks, because a copy that did not get the guard never created them. The
    // record is not reset on this path.
    if (g_instanceOwner != 1) {
        if (p_jtag_output != nullptr) {
            ResultRecord out(p_jtag_output);
            out.SetStatus(kStatusRefused);
            out.PutTextOnly(host::kRefusalText);
        }
        return;
    }
    if (!TakeEntry()) {
        if (p_jtag_output != nullptr) ResultRecord(p_jtag_output).SetStatus(kStatusFailed);
        return;
    }
    try {
        host::DllEntry(p_jtag_input, p_jtag_output);
    } catch (...) {
        // Only the status is overwritten; whatever was written before the exception stays in the
        // record.
        if (p_jtag_output != nullptr) ResultRecord(p_jtag_output).SetStatus(kStatusFailed);
    }
    // Called while the entry lock is held, because its flag is a plain bool.
    host::ArrangeUnloadSteps();
    LeaveEntry();
}

int ARM7JTAG_CALL getDbgStatus(int selector) {
    if (g_instanceOwner != 1) return kQueryRefused;
    if (!TakeEntry()) return kQueryLockFailed;
    // Preset to the failure value, which an exception also yields.
    int value = kQueryLockFailed;
    try {
        value = QueryStatus(selector);
    } catch (...) {
        value = kQueryLockFailed;
    }
    host::ArrangeUnloadSteps();
    LeaveEntry();
    return value;
}

// This and the three exports below take no lock: TakeEntry would wait for the transfer to end, and
// progress or a break request is wanted while it runs.
int ARM7JTAG_CALL getJtagProcess(void) { return engine::Progress(); }

void ARM7JTAG_CALL setJtagProcessBreak(void) { engine::RequestBreak(); }

int ARM7JTAG_CALL jtagGetLastError(void) { return host::g_jtagLastError.load(std::memory_order_acquire); }

void ARM7JTAG_CALL jtagClearLastError(void) { host::TransferStatusReset(); }

}  // extern "C"
