// Who holds the TAP pins during a fast memory write: the adapter inside the
// bracket, the data register outside it and while a captured scan needs it.
#include "cable/state.h"
#include "platform/platform.h"

namespace cable {
namespace {

constexpr int kFastModeSettleMs = 1;

// Set and cleared beside every mode switch here, so ActivePath picks the path that reaches the
// pins.
bool g_adapterHoldsPins = false;

}  // namespace

bool AdapterHoldsPins() { return g_adapterHoldsPins; }

ScanPath& ActivePath() { return g_adapterHoldsPins ? AdapterPath() : BitBangPath(); }

namespace {
// Only the adapter has the fast protocol: on a plain cable every scan stays
// bit-banged, whatever the caller wanted.
bool AdapterScansPossible() { return g_transport == kTransportLpt && ActiveCable().adapter; }
}  // namespace

FastBracket::FastBracket(bool wanted) {
    if (!wanted || !AdapterScansPossible()) return;
    AdapterSetMode(true);
    platform::SleepMs(kFastModeSettleMs);
    open_ = true;
    g_adapterHoldsPins = true;
}

FastBracket::~FastBracket() {
    if (!open_ || abandoned_) return;
    AdapterIdle();
    AdapterSetMode(false);
    g_adapterHoldsPins = false;
    // Needs slow mode first: these clocks go out on the data register, which fast mode cuts off
    // from the TAP.
    TapReset(true);
    platform::SleepMs(kFastModeSettleMs);
}

void FastBracket::Abandon() {
    // Also done when no bracket opened, so a failed bit-banged batch leaves TCK low.
    AdapterWriteData(0);
    abandoned_ = true;
    if (!open_) return;
    AdapterSetMode(false);
    g_adapterHoldsPins = false;
}

// A nested object finds the flag already false and does nothing, so its end does not return the
// pins early.
DataRegisterDrivesPins::DataRegisterDrivesPins() {
    if (!g_adapterHoldsPins) return;
    AdapterWriteData(0);
    AdapterSetMode(false);
    g_adapterHoldsPins = false;
    handedOver_ = true;
}

DataRegisterDrivesPins::~DataRegisterDrivesPins() {
    if (!handedOver_) return;
    AdapterSetMode(true);
    g_adapterHoldsPins = true;
}

AdapterRunsScans::AdapterRunsScans(bool wanted) {
    if (!wanted || !AdapterScansPossible() || g_adapterHoldsPins) return;
    AdapterSetMode(true);
    open_ = true;
    g_adapterHoldsPins = true;
}

AdapterRunsScans::~AdapterRunsScans() {
    if (!open_) return;
    AdapterWriteData(0);
    AdapterSetMode(false);
    g_adapterHoldsPins = false;
}

void FastBracketResetForTest() { g_adapterHoldsPins = false; }

}  // namespace cable
