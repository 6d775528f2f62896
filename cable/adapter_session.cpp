// The adapter at the edges of a session: the cable start of an attach and
// the reset at system down.
#include "cable/state.h"

#include "platform/platform.h"

namespace cable {

namespace {
constexpr int kCableStartPulseMs = 100;
}

int CableInit() {
    if (!LptSelected()) return kCableNoPort;
    if (ActiveCable().adapter) {
        AdapterSetMode(false);  // data register drives TCK, TMS, TDI
        LptWriteData(kDataCableStartLow);
        platform::SleepMs(kCableStartPulseMs);
        LptWriteData(kDataCableStartHigh);
    } else {
        LptWriteData(DataValue(0, 0, 0));  // a plain cable: its lines at rest
    }
    TapReset(true);
    return kCableOk;
}

void AdapterReset() {
    // A plain cable resets the target through nSRST where it wires it.
    if (!ActiveCable().adapter) {
        PulseSrst();
        return;
    }
    if (LptSelected()) {
        AdapterStrobe(kCodeReset);
        LptWriteControl(kCodeReset);  // a plain 0, past the code cache
    }
    // The adapter's registers are unknown from here on: the next fast scan
    // writes its end state and length again.
    AdapterForgetCaches();
}

}  // namespace cable
