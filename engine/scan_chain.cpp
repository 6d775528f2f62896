#include "engine/scan_chain.h"

#include "cable/cable.h"

namespace engine {
namespace {

constexpr int kIceDataBits = 32;
constexpr std::uint32_t kChainSelectMask = 0xF;

// Bit j of v to bit 31-j: pairs, then pairs of pairs, ... swapped in place.
std::uint32_t Reverse32(std::uint32_t v) {
    v = ((v >> 1) & 0x55555555u) | ((v & 0x55555555u) << 1);
    v = ((v >> 2) & 0x33333333u) | ((v & 0x33333333u) << 2);
    v = ((v >> 4) & 0x0F0F0F0Fu) | ((v & 0x0F0F0F0Fu) << 4);
    v = ((v >> 8) & 0x00FF00FFu) | ((v & 0x00FF00FFu) << 8);
    return (v >> 16) | (v << 16);
}

// BREAKPT goes onto the wire first, then data bus bit 31 down to bit 0.
void Chain1Scan(cable::ScanPath& path, std::uint32_t instruction, int breakpt, std::uint32_t out[2]) {
    std::uint32_t in[2] = {instruction, breakpt ? 1u : 0u};
    ReverseBits(in);
    path.ScanDR(kChain1Bits, in, out, true);
}

// SCAN_N and the chain number on the given path.
void SelectScanChainOn(cable::ScanPath& path, int chain) {
    if (!cable::LptSelected()) return;
    path.ScanIR(kIrBits, kJtagScanN, false);
    const std::uint32_t select = static_cast<std::uint32_t>(chain) & kChainSelectMask;
    path.ScanDR(kChainSelectBits, &select, nullptr, false);
}

}  // namespace

void SelectScanChain(int chain) { SelectScanChainOn(cable::ActivePath(), chain); }

void SelectChain1() {
    SelectScanChain(kChainDebug);
    cable::ActivePath().ScanIR(kIrBits, kJtagIntest, false);
}

// Bit 32 (word 1, bit 0) becomes bit 0; bits 31..0 of word 0 become bits
// 1..32, that is word 0 reversed and moved up by one.
void ReverseBits(std::uint32_t bits[2]) {
    static_assert(kChain1Bits == cable::kScanWordBits + 1, "one word and one bit");
    const std::uint32_t low = Reverse32(bits[0]);
    const std::uint32_t top = bits[1] & 1u;
    bits[0] = (low << 1) | top;
    bits[1] = low >> (cable::kScanWordBits - 1);
}

namespace {
// Armed by MarkFirstBreakpt: the next capture's BREAKPT bit is kept.
bool g_breakptArmed = false;
int g_firstBreakpt = 0;
}  // namespace

std::uint32_t ScanChain1(std::uint32_t instruction, int breakpt) {
    std::uint32_t out[2] = {0, 0};
    Chain1Scan(cable::BitBangPath(), instruction, breakpt, out);
    ReverseBits(out);
    if (g_breakptArmed) {
        g_firstBreakpt = static_cast<int>(out[1] & 1u);  // c0, the bit that left TDO first
        g_breakptArmed = false;
    }
    return out[0];
}

void MarkFirstBreakpt() {
    g_breakptArmed = true;
    g_firstBreakpt = 0;
}

int FirstBreakpt() { return g_firstBreakpt; }

void ScanChainResetForTest() {
    g_breakptArmed = false;
    g_firstBreakpt = 0;
}

void FeedChain1(std::uint32_t instruction, int breakpt) {
    Chain1Scan(cable::ActivePath(), instruction, breakpt, nullptr);
}

void ScanRestart() { cable::ActivePath().ScanIR(kIrBits, kJtagRestart, true); }

namespace {

void AddressICERegOn(cable::ScanPath& path, int reg) {
    SelectScanChainOn(path, kChainIce);
    path.ScanIR(kIrBits, kJtagIntest, false);
    // Address and read bit land in the chain; at Update-DR the EmbeddedICE
    // logic loads the register into the data field for the next capture.
    const std::uint32_t address = static_cast<std::uint32_t>(reg) & kIceRegMask;
    path.ScanDR(kIceAddressBits, &address, nullptr, false);
}

}  // namespace

void AddressICEReg(int reg) { AddressICERegOn(cable::ActivePath(), reg); }

std::uint32_t PollICEReg(int reg) {
    if (!cable::TapActive()) return kIceParked;
    // Data bit 0 leaves first; the bits shifted in end in the address field
    // and the read/write bit (0: read).
    const std::uint32_t address = static_cast<std::uint32_t>(reg) & kIceRegMask;
    std::uint32_t low = 0;
    cable::BitBangPath().ScanDR(kIceAddressBits, &address, &low, false);
    return low;
}

std::uint32_t GetICEReg(int reg) {
    if (!cable::TapActive()) return kIceParked;
    AddressICERegOn(cable::BitBangPath(), reg);
    const std::uint32_t zeros = 0;
    std::uint32_t value = 0;
    cable::BitBangPath().ScanDR(kIceDataBits, &zeros, &value, false);
    return value;
}

void SetICEReg(int reg, std::uint32_t value) {
    cable::ScanPath& path = cable::BitBangPath();
    SelectScanChainOn(path, kChainIce);
    path.ScanIR(kIrBits, kJtagIntest, false);
    // The write takes place at Update-DR.
    const std::uint32_t in[2] = {value, (static_cast<std::uint32_t>(reg) & kIceRegMask) | kIceWrite};
    path.ScanDR(kChain2Bits, in, nullptr, false);
}

}  // namespace engine
