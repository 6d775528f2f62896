// Puts the cable layer back to its state at library load, for tests that
// run many sessions in one process.
#include "cable/cable.h"

namespace cable {

void CableResetForTest(bool portAccessArranged) {
    for (int i = 0; i < kLptCount; ++i) {
        g_lptData[i] = kLptDefaultData[i];
        g_lptStatus[i] = kLptDefaultData[i] + kLptStatusOffset;
        g_lptControl[i] = kLptDefaultData[i] + kLptControlOffset;
    }
    g_lptIndex = kLptNone;
    g_ioDelay = 0;
    g_readProtocol = kReadsDescribed;
    g_portAccessReady = portAccessArranged;
    g_transport = kTransportNone;
    g_cableLines = kCableLinesUnknown;
    g_tapActive = false;
    g_lastStrobe = kAdapterUnknown;
    g_lastIrLength = kAdapterUnknown;
    g_lastDrLength = kAdapterUnknown;
    g_lastEndState = kAdapterUnknown;
    FastBracketResetForTest();
    LeanClocksResetForTest();
}

}  // namespace cable
