// The adapter's fast protocol as a scan path. The adapter's end state and
// length registers are rewritten only when they differ from what was last
// written, so repeated scans of one shape cost only their bytes, the ready
// wait and the go code. Nothing is captured.
#include "cable/state.h"

namespace cable {
namespace {

// The adapter's length registers hold 7 bits; a longer scan takes the
// bit-banged path, which has the same effect on the target.
bool FastScanFits(int count) { return count >= 1 && count <= kMaxFastScanBits; }

void FastEndState(bool toIdle) {
    const int endState = toIdle ? kEndInIdle : kEndInUpdate;
    // A register kind the adapter has: always written.
    if (g_lastEndState != endState) static_cast<void>(AdapterWriteReg(kRegEndState, endState));
}

class AdapterScans final : public ScanPath {
    // A scan longer than the adapter takes (on a chain, an instruction scan
    // padded past one word too): bit-banged, with the pins handed to the
    // data register for it (they go back afterwards).
    class BitBangedWithPins {
    public:
        void ScanIR(int count, std::uint32_t value, bool toIdle) {
            const DataRegisterDrivesPins pins;
            BitBangPath().ScanIR(count, value, toIdle);
        }
        void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle) {
            const DataRegisterDrivesPins pins;
            BitBangPath().ScanDR(count, in, out, toIdle);
        }
    };
    static BitBangedWithPins BitBanged() { return {}; }

public:
    // A scan the adapter dropped (not ready in time) is counted in
    // FastScansDropped(); the caller looks there.
    // On a chain the length registers take the padded lengths: the other
    // devices' instruction registers filled with ones, one bypass bit each
    // in a data scan.
    void ScanIR(int count, std::uint32_t value, bool toIdle) override {
        if (count < 1 || count > kScanWordBits) return;
        const int total = PaddedInstructionBits(count);
        if (!FastScanFits(total) || total > kScanWordBits) return BitBanged().ScanIR(count, value, toIdle);
        if (ChainPadded()) {
            PaddedBits bits(total);
            PadInstruction(value, count, &bits);
            value = bits.words()[0];
        }
        FastEndState(toIdle);
        // The length kind always exists; a scan dropped for a length out of
        // range or an adapter not ready is counted in FastScansDropped(),
        // where the engine's callers look.
        if (g_lastIrLength != total) static_cast<void>(AdapterWriteReg(kRegIrLength, total));
        static_cast<void>(AdapterScanIR(value));
    }
    void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle) override {
        if (count < 1) return;
        const int total = PaddedDataBits(count);
        if (!FastScanFits(total)) return BitBanged().ScanDR(count, in, out, toIdle);
        FastEndState(toIdle);
        // As for ScanIR: the kind exists, a dropped scan is counted.
        if (g_lastDrLength != total) static_cast<void>(AdapterWriteReg(kRegDrLength, total));
        if (ChainPadded()) {
            PaddedBits bits(total);
            PadData(in, count, &bits);
            static_cast<void>(AdapterScanDR(bits.words(), total));
        } else {
            static_cast<void>(AdapterScanDR(in, count));
        }
    }
};

}  // namespace

ScanPath& AdapterPath() {
    static AdapterScans path;
    return path;
}

}  // namespace cable
