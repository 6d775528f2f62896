// The port table and the selected port. The port is touched only through
// LptOut and LptIn (cable/port_access.h).
#include "cable/cable.h"

namespace cable {

std::int32_t g_lptData[kLptCount] = {kLptDefaultData[0], kLptDefaultData[1], kLptDefaultData[2]};
std::int32_t g_lptStatus[kLptCount] = {kLptDefaultData[0] + kLptStatusOffset,
                                       kLptDefaultData[1] + kLptStatusOffset,
                                       kLptDefaultData[2] + kLptStatusOffset};
std::int32_t g_lptControl[kLptCount] = {kLptDefaultData[0] + kLptControlOffset,
                                        kLptDefaultData[1] + kLptControlOffset,
                                        kLptDefaultData[2] + kLptControlOffset};
std::int32_t g_lptIndex = kLptNone;
std::int32_t g_ioDelay = kNoIoDelay;

void PortResetForTest() {
    for (int i = 0; i < kLptCount; ++i) {
        g_lptData[i] = kLptDefaultData[i];
        g_lptStatus[i] = kLptDefaultData[i] + kLptStatusOffset;
        g_lptControl[i] = kLptDefaultData[i] + kLptControlOffset;
    }
    g_lptIndex = kLptNone;
    g_ioDelay = kNoIoDelay;
}

}  // namespace cable
