// The port table and the selected port. The port is touched only through
// LptOut and LptIn (cable/port_access.h).
#include "cable/port_access.h"
#include "cable/state.h"

namespace cable {

std::int32_t g_lptData[kLptCount] = {kLptDefaultData[0], kLptDefaultData[1], kLptDefaultData[2]};
std::int32_t g_lptStatus[kLptCount] = {kLptDefaultData[0] + kLptStatusOffset, kLptDefaultData[1] + kLptStatusOffset,
                                       kLptDefaultData[2] + kLptStatusOffset};
std::int32_t g_lptControl[kLptCount] = {kLptDefaultData[0] + kLptControlOffset, kLptDefaultData[1] + kLptControlOffset,
                                        kLptDefaultData[2] + kLptControlOffset};
std::int32_t g_lptIndex = kLptNone;
// Kept between opens: an lpt.ini without a delay line leaves the last count in force.
std::int32_t g_ioDelay = kNoIoDelay;

// The index is not checked here; the lpt.ini parser passes 0 to kLptCount - 1. Adding as unsigned
// makes a huge address wrap instead of overflowing: data ffffffff gives status address 0.
void SetLptAddress(int index, std::int32_t data) {
    g_lptData[index] = data;
    g_lptStatus[index] = static_cast<std::int32_t>(static_cast<std::uint32_t>(data) + kLptStatusOffset);
    g_lptControl[index] = static_cast<std::int32_t>(static_cast<std::uint32_t>(data) + kLptControlOffset);
}

void IoWaitIterations(std::int32_t iterations) {
    volatile std::int32_t n = iterations;
    while (n > 0) n = n - 1;
}

void SetIoDelay(std::int32_t iterations) { g_ioDelay = iterations < 0 ? kNoIoDelay : iterations; }

// Takes kLptNone as well, which LptOpen passes after a failed probe so that no earlier port stays
// selected.
void SelectLpt(std::int32_t index) { g_lptIndex = index; }

bool LptSelected() { return g_lptIndex >= 0 && g_lptIndex < kLptCount; }

std::int32_t LptDataAddress(int index) { return g_lptData[index]; }

void PortResetForTest() {
    // Going through SetLptAddress rederives the status and control addresses too.
    for (int i = 0; i < kLptCount; ++i) SetLptAddress(i, kLptDefaultData[i]);
    SelectLpt(kLptNone);
    SetIoDelay(kNoIoDelay);
}

}  // namespace cable
