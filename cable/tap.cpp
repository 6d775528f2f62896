// The target's TAP driven bit by bit on the data register (the adapter's
// slow mode, or a plain cable), TDO sampled on the status register; which
// bit is which is the active cable's (cable_kind.h).
//
// Every TMS move and reset clock ends with TCK low (four port accesses);
// inside a shift TCK stays high between bits (three accesses) and the next
// bit's first write is the falling edge, after which the target has put the
// next TDO bit out.
#include "cable/state.h"

namespace cable {

bool g_tapActive = false;

bool TapActive() { return g_tapActive; }

void TapResetForTest() { g_tapActive = false; }

void TapForgetIdle() { g_tapActive = false; }

namespace {

// The data and status registers of the selected port, looked up once per
// operation: a scan is one uninterrupted run of port accesses.
struct TapPort {
    std::int32_t data;
    std::int32_t status;
};

bool SelectedTapPort(TapPort* port) {
    if (!LptSelected()) return false;
    *port = {g_lptData[g_lptIndex], g_lptStatus[g_lptIndex]};
    return true;
}

// Lean clocks (LeanClocks below): no status read where TDO is not kept.
bool g_leanClocks = false;

// `keep`: the TDO sample is used. A lean clock that discards it makes no
// status read (and answers 0).
int Clock(const TapPort& p, int tdi, int tms, bool endLow, bool keep = true) {
    const std::int32_t v = DataValue(0, tms, tdi);  // the active cable's lines (cable_kind.h)
    LptOut(p.data, v);                              // TCK low
    int tdo = 0;
    if (keep || !g_leanClocks) tdo = TdoFromStatus(LptIn(p.status));
    LptOut(p.data, v | g_lines.tck);  // rising edge: the target takes TMS and TDI
    if (endLow) LptOut(p.data, v);
    return tdo;
}

void Move(const TapPort& p, int tms) { Clock(p, 0, tms, true, false); }

void Shift(const TapPort& p, int count, const std::uint32_t* in, std::uint32_t* out) {
    std::uint32_t word = 0, captured = 0;
    for (int i = 0; i < count; ++i) {
        if (i % kScanWordBits == 0) {
            if (i > 0 && out != nullptr) {
                out[i / kScanWordBits - 1] = captured;
                captured = 0;
            }
            word = in != nullptr ? in[i / kScanWordBits] : 0;
        }
        const bool last = i == count - 1;
        const int tdo = Clock(p, static_cast<int>(word & 1u), last ? 1 : 0, last, out != nullptr);
        captured |= static_cast<std::uint32_t>(tdo) << (i % kScanWordBits);
        word >>= 1;
    }
    if (count >= 1 && out != nullptr) out[(count - 1) / kScanWordBits] = captured;
}

// From Run-Test/Idle or Update-IR/Update-DR, TDI 0 on every move.
void EnterShiftDr(const TapPort& p) {
    Move(p, 1);  // Select-DR-Scan
    Move(p, 0);  // Capture-DR
    Move(p, 0);  // Shift-DR
}

void EnterShiftIr(const TapPort& p) {
    Move(p, 1);  // Select-DR-Scan
    Move(p, 1);  // Select-IR-Scan
    Move(p, 0);  // Capture-IR
    Move(p, 0);  // Shift-IR
}

// From Exit1-IR/Exit1-DR.
void LeaveShift(const TapPort& p, bool toIdle) {
    Move(p, 1);              // Update-xR
    if (toIdle) Move(p, 0);  // Run-Test/Idle
}

// The bit-banged path: every clock of the scan on the data register.
class BitBangScans final : public ScanPath {
public:
    void ScanIR(int count, std::uint32_t value, bool toIdle) override {
        if (count < 1 || count > kScanWordBits) return;
        TapPort p;
        if (!SelectedTapPort(&p)) return;
        EnterShiftIr(p);
        if (ChainPadded()) {  // the other devices' instruction registers to BYPASS
            PaddedBits bits(PaddedInstructionBits(count));
            PadInstruction(value, count, &bits);
            Shift(p, bits.count(), bits.words(), nullptr);
        } else {
            Shift(p, count, &value, nullptr);  // Exit1-IR; what the IR held is not needed
        }
        LeaveShift(p, toIdle);
    }
    void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle) override {
        if (count < 1) return;
        TapPort p;
        if (!SelectedTapPort(&p)) {
            TapShift(count, in, out);  // nothing on the wire; an undriven TDO reads as 0s
            return;
        }
        EnterShiftDr(p);
        if (ChainPadded()) {  // one bypass bit per other device
            PaddedBits bits(PaddedDataBits(count)), captured(PaddedDataBits(count));
            PadData(in, count, &bits);
            Shift(p, bits.count(), bits.words(), out != nullptr ? captured.words() : nullptr);
            if (out != nullptr) UnpadCapture(captured, count, out);
        } else {
            Shift(p, count, in, out);  // Exit1-DR
        }
        LeaveShift(p, toIdle);
    }
};

}  // namespace

// With no port selected nothing is clocked: the TDO sample of an undriven
// status line is 0 and no capture bit is set.
int TapClock(int tdi, int tms, bool endLow) {
    TapPort p;
    return SelectedTapPort(&p) ? Clock(p, tdi, tms, endLow) : 0;
}

void TapShift(int count, const std::uint32_t* in, std::uint32_t* out) {
    TapPort p;
    if (SelectedTapPort(&p))
        Shift(p, count, in, out);
    else if (count >= 1 && out != nullptr)
        for (int w = 0; w <= (count - 1) / kScanWordBits; ++w) out[w] = 0;
}

LeanClocks::LeanClocks(bool wanted) {
    if (!wanted || g_leanClocks) return;
    g_leanClocks = true;
    set_ = true;
}

LeanClocks::~LeanClocks() {
    if (set_) g_leanClocks = false;
}

void LeanClocksResetForTest() { g_leanClocks = false; }

ScanPath& BitBangPath() {
    static BitBangScans path;
    return path;
}

void TapReset(bool toIdle) {
    TapPort p;
    // With no port selected nothing is clocked, and no TAP is reset.
    g_tapActive = false;
    if (!SelectedTapPort(&p)) return;
    for (int i = 0; i < kResetClocks; ++i) Clock(p, 1, 1, true, false);  // Test-Logic-Reset
    if (toIdle) {
        Clock(p, 1, 0, true, false);  // Run-Test/Idle
        g_tapActive = true;
    }
}

}  // namespace cable
