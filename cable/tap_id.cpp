// Reading and checking the target's identification code.
#include "cable/cable.h"

namespace cable {

std::uint32_t GetID() {
    if (g_lptIndex < 0) return 0;
    ScanIR(kIrLength, kIrIdcode, false, false);
    std::uint32_t id = 0;
    ScanDR(kIdcodeBits, nullptr, &id, false, false);  // zeros in
    return id;
}

int CheckID() {
    TapReset(true);
    const std::uint32_t id = GetID();
    if ((id & kIdMask) == kIdArm7tdmi) {
        // Park the TAP until the attach goes on.
        TapReset(false);
        return kCableOk;
    }
    return kCableNotArm7tdmi;  // left in Update-DR, g_tapActive still set
}

}  // namespace cable
