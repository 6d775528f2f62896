#include "engine/scan_chain.h"

#include "cable/cable.h"
#include "engine/arm_opcodes.h"

namespace engine {
namespace {

constexpr int kAdjustImmMax = 0xFF;  // unrotated 8-bit immediate
constexpr int kIceDataBits = 32;
constexpr std::uint32_t kChainSelectMask = 0xF;

}  // namespace

void SelectScanChain(int chain, bool fast)
{
    if (cable::g_lptIndex < 0)
        return;
    cable::ScanIR(kIrBits, kJtagScanN, false, fast);
    const std::uint32_t select = static_cast<std::uint32_t>(chain) & kChainSelectMask;
    cable::ScanDR(kChainSelectBits, &select, nullptr, false, fast);
}

void SelectChain1(bool fast)
{
    SelectScanChain(kChainDebug, fast);
    cable::ScanIR(kIrBits, kJtagIntest, false, fast);
}

void ReverseBits(std::uint32_t bits[2])
{
    std::uint32_t out[2] = {0, 0};
    for (int k = 0; k < kChain1Bits; ++k) {
        const int src = kChain1Bits - 1 - k;
        const std::uint32_t bit = (bits[src / cable::kScanWordBits] >> (src % cable::kScanWordBits)) & 1u;
        out[k / cable::kScanWordBits] |= bit << (k % cable::kScanWordBits);
    }
    bits[0] = out[0];
    bits[1] = out[1];
}

std::uint32_t ScanChain1(std::uint32_t instruction, int breakpt, bool fast)
{
    // BREAKPT goes onto the wire first, then data bus bit 31 down to bit 0.
    std::uint32_t in[2] = {instruction, breakpt ? 1u : 0u};
    ReverseBits(in);
    std::uint32_t out[2] = {0, 0};
    cable::ScanDR(kChain1Bits, in, out, true, fast);
    ReverseBits(out);
    return out[0];
}

void ArmAdjustPC(int offset)
{
    if (offset == 0 || offset > kAdjustImmMax || offset < -kAdjustImmMax)
        return;
    const std::uint32_t word = offset > 0 ? arm::kAddPcPcImm + static_cast<std::uint32_t>(offset)
                                          : arm::kSubPcPcImm + static_cast<std::uint32_t>(-offset);
    ScanChain1(word, 0);
}

void ScanRestart(bool fast) { cable::ScanIR(kIrBits, kJtagRestart, true, fast); }

void AddressICEReg(int reg, bool fast)
{
    SelectScanChain(kChainIce, fast);
    cable::ScanIR(kIrBits, kJtagIntest, false, fast);
    // Address and read bit land in the chain; at Update-DR the EmbeddedICE
    // logic loads the register into the data field for the next capture.
    const std::uint32_t address = static_cast<std::uint32_t>(reg) & kIceRegMask;
    cable::ScanDR(kIceAddressBits, &address, nullptr, false, fast);
}

std::uint32_t PollICEReg(int reg)
{
    if (!cable::g_tapActive)
        return kIceParked;
    // Data bit 0 leaves first; the bits shifted in end in the address field
    // and the read/write bit (0: read).
    const std::uint32_t address = static_cast<std::uint32_t>(reg) & kIceRegMask;
    std::uint32_t low = 0;
    cable::ScanDR(kIceAddressBits, &address, &low, false, false);
    return low;
}

std::uint32_t GetICEReg(int reg)
{
    if (!cable::g_tapActive)
        return kIceParked;
    AddressICEReg(reg);
    const std::uint32_t zeros = 0;
    std::uint32_t value = 0;
    cable::ScanDR(kIceDataBits, &zeros, &value, false, false);
    return value;
}

void SetICEReg(int reg, std::uint32_t value)
{
    SelectScanChain(kChainIce);
    cable::ScanIR(kIrBits, kJtagIntest, false, false);
    // The write takes place at Update-DR.
    const std::uint32_t in[2] = {value, (static_cast<std::uint32_t>(reg) & kIceRegMask) | kIceWrite};
    cable::ScanDR(kChain2Bits, in, nullptr, false, false);
}

void ScanSequence(std::span<const ScanStep> steps, std::uint32_t* captured)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::uint32_t bus = ScanChain1(steps[i].word, steps[i].breakpt);
        if (captured)
            captured[i] = bus;
    }
}

}  // namespace engine
