// The board's JTAG chain: the ARM7TDMI's TAP among plain devices
// (simple_tap.h), wired TDI → the device nearest TDI → ... → the device
// nearest TDO → TDO, all on one TCK, TMS and nTRST. Described as lpt.ini
// and OpenOCD list it, from the device nearest TDO to the one nearest TDI:
// "arm" for the ARM7TDMI, IRLEN:IDCODE for every other device (the IDCODE
// is required here: the simulated device must answer one).
//
//   chain=8:0x1234567f,arm      an 8-bit-IR device between the ARM and TDO
//   chain=arm,5:0x0a0b0c0d      a 5-bit-IR device between TDI and the ARM
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/jtag/simple_tap.h"
#include "sim/jtag/tap.h"

namespace sim {

struct ChainTap {
    unsigned ir_length;
    std::uint32_t idcode;
};

struct ChainLayout {
    std::vector<ChainTap> tdo_side;  // between the ARM and TDO, nearest TDO first
    std::vector<ChainTap> tdi_side;  // between TDI and the ARM, nearest the ARM first
    bool Alone() const { return tdo_side.empty() && tdi_side.empty(); }
};

// False for a malformed description: no or two "arm", an IR length out of
// 1..32, a missing or bad IDCODE, more than 8 devices.
bool ParseChainText(const std::string& text, ChainLayout* layout);

class JtagChain final : public JtagPins {
public:
    JtagChain(Tap& arm, const ChainLayout& layout);
    void SetPins(bool tck, bool tms, bool tdi) override;
    bool Tdo() const override { return from_tdi_.back()->Tdo(); }
    void Reset() override;
    // The other devices, nearest TDO first (as described).
    const std::vector<std::unique_ptr<SimpleTap>>& Others() const { return others_; }

private:
    std::vector<std::unique_ptr<SimpleTap>> others_;
    std::vector<JtagPins*> from_tdi_;  // wire order: TDI enters the first
};

}  // namespace sim
