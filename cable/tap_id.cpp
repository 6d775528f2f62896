// Reading and checking the target's identification code.
#include "cable/state.h"

namespace cable {

std::uint32_t GetID() {
    if (g_lptIndex < 0) return 0;
    BitBangPath().ScanIR(kIrLength, kIrIdcode, false);
    std::uint32_t id = 0;
    BitBangPath().ScanDR(kIdcodeBits, nullptr, &id, false);  // zeros in
    return id;
}

ChainMismatch g_chainMismatch = {};

const ChainMismatch& LastChainMismatch() { return g_chainMismatch; }

namespace {

// After Test-Logic-Reset every device's data register is its IDCODE
// register, or its bypass bit where it has none (IEEE 1149.1): one data
// scan of the whole chain, unpadded, reads them all, the device nearest
// TDO first. Each answer is checked against the layout: the ARM by its
// identification bits, the others where an IDCODE is expected.
int CheckChainIds() {
    const ChainLayout& chain = g_chainLayout;
    const int total = chain.count * kIdcodeBits;
    PaddedBits captured(total);
    TapClock(0, 1, true);  // Select-DR-Scan
    TapClock(0, 0, true);  // Capture-DR
    TapClock(0, 0, true);  // Shift-DR
    TapShift(total, nullptr, captured.words());
    TapClock(0, 1, true);  // Update-DR
    int at = 0;
    for (int i = 0; i < chain.count; ++i) {
        const ChainDevice& d = chain.devices[i];
        ChainMismatch m = {true, i, false, 0, d.arm ? kIdArm7tdmi : d.idcode};
        if (captured.Get(at)) {  // bit 0 of an IDCODE is 1; a bypass bit captures 0
            m.answered = true;
            for (int b = 0; b < kIdcodeBits; ++b) m.found |= static_cast<std::uint32_t>(captured.Get(at + b)) << b;
            at += kIdcodeBits;
        } else {
            at += 1;
        }
        const bool ok = d.arm ? m.answered && (m.found & kIdMask) == kIdArm7tdmi
                              : !d.idcodeExpected || (m.answered && m.found == d.idcode);
        if (!ok) {
            g_chainMismatch = m;
            return kCableNotArm7tdmi;
        }
    }
    return kCableOk;
}

}  // namespace

int CheckID() {
    TapReset(true);
    g_chainMismatch = {};
    if (ChainPadded()) {
        const int result = CheckChainIds();
        if (result == kCableOk) TapReset(false);  // park the TAPs until the attach goes on
        return result;
    }
    const std::uint32_t id = GetID();
    if ((id & kIdMask) == kIdArm7tdmi) {
        // Park the TAP until the attach goes on.
        TapReset(false);
        return kCableOk;
    }
    return kCableNotArm7tdmi;  // left in Update-DR, g_tapActive still set
}

}  // namespace cable
