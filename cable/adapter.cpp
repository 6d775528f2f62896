// The adapter's command codes and registers. The control register carries a
// command code, the data register the byte it refers to. The caches mirror
// what the adapter's registers hold, so that a fast scan writes only what
// changed; they are valid only while every command goes through here, and
// change only when the write really reached a port.
#include "cable/state.h"

namespace cable {

std::int32_t g_lastStrobe = kAdapterUnknown;
std::int32_t g_lastIrLength = kAdapterUnknown;
std::int32_t g_lastDrLength = kAdapterUnknown;
std::int32_t g_lastEndState = kAdapterUnknown;
std::uint32_t g_fastScansDropped = 0;

std::uint32_t FastScansDropped() { return g_fastScansDropped; }

void AdapterForgetCaches() {
    g_lastStrobe = kAdapterUnknown;
    g_lastDrLength = kAdapterUnknown;
    g_lastIrLength = kAdapterUnknown;
    g_lastEndState = kAdapterUnknown;
}

void AdapterResetForTest() {
    AdapterForgetCaches();
    g_fastScansDropped = 0;
}

namespace {

// The three registers of the selected port, looked up once per operation.
struct AdapterPort {
    std::int32_t data;
    std::int32_t status;
    std::int32_t control;
};

bool SelectedAdapterPort(AdapterPort* port) {
    if (!LptSelected()) return false;
    *port = {g_lptData[g_lptIndex], g_lptStatus[g_lptIndex], g_lptControl[g_lptIndex]};
    return true;
}

// Inlined: every byte of a fast scan passes here, and the layer should add
// little to the cost of the port access itself.
[[gnu::always_inline]] inline void Strobe(const AdapterPort& p, int code) {
    // The adapter acts on a change of the code: a repeat, or a code after an
    // unknown one, needs the neutral code first.
    if (g_lastStrobe != kCodeNeutral && (g_lastStrobe == code || g_lastStrobe == kAdapterUnknown))
        LptOut(p.control, kCodeNeutral);
    LptOut(p.control, code);
    g_lastStrobe = code;
}

void WriteRegister(const AdapterPort& p, int dataByte, int code) {
    LptOut(p.data, dataByte);
    Strobe(p, code);
}

void SendBytes(const AdapterPort& p, const std::uint8_t* bytes, int count) {
    // Even and odd bytes alternate codes 1 and 10, so no separator is needed.
    for (int i = 0; i < count; i += 2) {
        LptOut(p.data, bytes[i]);
        Strobe(p, kCodeByteEven);
        if (i + 1 < count) {
            LptOut(p.data, bytes[i + 1]);
            Strobe(p, kCodeByteOdd);
        }
    }
}

// Status reads back to back: the adapter is ready only when bit 7 shows on
// one of the first reads; reaching the read after them is a failure
// whatever it shows.
bool Ready(const AdapterPort& p) {
    for (int read = 1;; ++read) {
        const bool ready = (LptIn(p.status) & kStatusAdapterMask & kStatusAdapterReady) != 0;
        if (read > kReadyPolls) return false;
        if (ready) return true;
    }
}

constexpr int kMaxFastScanBytes = (kMaxFastScanBits + 7) / 8;

int BytesFor(int bits) { return (bits + 7) / 8; }

// The fast scans: the adapter's own logic walks the TAP through Capture,
// Shift (the stored length of bits, bit 0 of byte 0 first), Exit1 and
// Update, then Run-Test/Idle when the end state says so. kCableOk started.
[[gnu::always_inline]] inline int FastScan(const std::uint8_t* bytes, int count, int goCode) {
    AdapterPort p;
    if (!SelectedAdapterPort(&p)) return kAdapterScanDropped;
    SendBytes(p, bytes, count);
    if (!Ready(p)) {
        ++g_fastScansDropped;  // no go code: the scan never reaches the TAP
        return kAdapterScanDropped;
    }
    Strobe(p, goCode);
    return kCableOk;
}

}  // namespace

void AdapterStrobe(int code) {
    AdapterPort p;
    if (SelectedAdapterPort(&p)) Strobe(p, code);
}

void AdapterIdle() {
    if (!LptSelected()) return;
    LptWriteControl(kCodeNeutral);
    g_lastStrobe = kCodeNeutral;
}

void AdapterSetMode(bool fast) { AdapterStrobe(fast ? kCodeFastMode : kCodeSlowMode); }

int AdapterWriteReg(int kind, int value) {
    AdapterPort p;
    const bool selected = SelectedAdapterPort(&p);
    switch (kind) {
        case kRegIrLength:
            if (!selected) return kCableOk;
            WriteRegister(p, value & kLengthValueMask, kCodeLengthReg);
            g_lastIrLength = value & kLengthValueMask;
            return kCableOk;
        case kRegDrLength:
            if (!selected) return kCableOk;
            WriteRegister(p, (value & kLengthValueMask) | kLengthSelectDr, kCodeLengthReg);
            g_lastDrLength = value & kLengthValueMask;
            return kCableOk;
        case kRegEndState:
            if (!selected) return kCableOk;
            WriteRegister(p, (value & kEndStateMask) | kEndStateSelect, kCodeModeReg);
            g_lastEndState = value & kEndStateMask;
            return kCableOk;
        case kRegModeSecond:
            if (!selected) return kCableOk;
            WriteRegister(p, (value & kModeSecondMask) | kModeSecondSelect, kCodeModeReg);
            return kCableOk;
        default: return kAdapterUnknownReg;
    }
}

void AdapterSendBytes(const std::uint8_t* bytes, int count) {
    AdapterPort p;
    if (bytes != nullptr && SelectedAdapterPort(&p)) SendBytes(p, bytes, count);
}

int AdapterStatus() { return LptReadStatus() & kStatusAdapterMask; }

void AdapterWriteData(int value) { LptWriteData(value); }

int AdapterScanIR(std::uint32_t value) {
    if (g_lastIrLength < 1 || g_lastIrLength > kMaxFastScanBits) return kAdapterScanDropped;
    std::uint8_t bytes[kMaxFastScanBytes] = {};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return FastScan(bytes, BytesFor(g_lastIrLength), kCodeScanIr);  // least significant byte first
}

int AdapterScanDR(const std::uint32_t* words, int count) {
    if (count < 1 || count > kMaxFastScanBits) return kAdapterScanDropped;
    const int n = BytesFor(count);
    std::uint8_t bytes[kMaxFastScanBytes] = {};
    // The bit string's words as little-endian bytes: string bit i is bit
    // (i mod 8) of byte i / 8.
    if (words != nullptr)
        for (int i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(words[i / 4] >> (8 * (i % 4)));
    return FastScan(bytes, n, kCodeScanDr);
}

}  // namespace cable
