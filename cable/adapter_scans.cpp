// The adapter's fast protocol as a scan path. The adapter's end state and
// length registers are rewritten only when they differ from what was last
// written, so repeated scans of one shape cost only their bytes, the ready
// wait and the go code. Nothing is captured.
#include "cable/cable.h"

namespace cable {
namespace {

// The adapter's length registers hold 7 bits; a longer scan takes the
// bit-banged path, which has the same effect on the target.
bool FastScanFits(int count) { return count >= 1 && count <= kMaxFastScanBits; }

void FastEndState(bool toIdle) {
    const int endState = toIdle ? kEndInIdle : kEndInUpdate;
    if (g_lastEndState != endState) AdapterWriteReg(kRegEndState, endState);
}

class AdapterScans final : public ScanPath {
public:
    // A scan the adapter dropped (not ready in time) is counted in
    // FastScansDropped(); the caller looks there.
    void ScanIR(int count, std::uint32_t value, bool toIdle) override {
        if (count < 1 || count > kScanWordBits) return;
        if (!FastScanFits(count)) return BitBangPath().ScanIR(count, value, toIdle);
        FastEndState(toIdle);
        if (g_lastIrLength != count) AdapterWriteReg(kRegIrLength, count);
        AdapterScanIR(value);
    }
    void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle) override {
        if (count < 1) return;
        if (!FastScanFits(count)) return BitBangPath().ScanDR(count, in, out, toIdle);
        FastEndState(toIdle);
        if (g_lastDrLength != count) AdapterWriteReg(kRegDrLength, count);
        AdapterScanDR(in, count);
    }
    bool Captures() const override { return false; }
};

}  // namespace

ScanPath& AdapterPath() {
    static AdapterScans path;
    return path;
}

}  // namespace cable
