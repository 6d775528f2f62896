// The simulator tests' own debugger on the board's TAP pins: scan chain
// selection through SCAN_N with INTEST, EmbeddedICE register reads and
// writes on chain 2, instruction-and-data scans on chain 1, RESTART.
// Written from ARM's manuals, independent of the driver.
#pragma once

#include <cstdint>

#include "sim/target/target.h"
#include "tests/sim/debug/debug_words.h"
#include "tests/sim/tap/pin_jtag.h"

namespace simtest {

class IceProbe {
public:
    explicit IceProbe(sim::Target& t) : jtag_(t) { jtag_.ResetToIdle(); }

    void SelectChain(unsigned chain) {
        jtag_.ScanIr(kScanN, 4, false);
        jtag_.ScanDr(chain, 4, false);
        jtag_.ScanIr(kIntest, 4, false);
    }
    void IceWrite(unsigned reg, std::uint32_t value, bool to_idle = false) {
        SelectChain(2);
        jtag_.ScanDr(IceWriteBits(reg, value), 38, to_idle);
    }
    std::uint32_t IceRead(unsigned reg) {
        SelectChain(2);
        jtag_.ScanDr(std::uint64_t{reg} << 32, 38, false);
        return static_cast<std::uint32_t>(jtag_.ScanDr(0, 38, false));
    }
    // A watchpoint unit's six registers; the control value last, since it
    // arms the unit.
    void SetWatchpoint(unsigned base, std::uint32_t addr, std::uint32_t addr_mask, std::uint32_t data,
                       std::uint32_t data_mask, std::uint32_t ctrl, std::uint32_t ctrl_mask) {
        const std::uint32_t v[] = {addr, addr_mask, data, data_mask, ctrl_mask, ctrl};
        const unsigned field[] = {0, 1, 2, 3, 5, 4};
        for (int i = 0; i < 6; ++i) IceWrite(base + field[i], v[i]);
    }

    struct Capture {
        std::uint32_t data;
        bool breakpt;
    };
    // One scan chain 1 access ending in Run-Test/Idle (so the next scan's
    // first edge gives the core its clock).
    Capture Chain1(std::uint32_t word, bool breakpt = false) {
        const std::uint64_t out = jtag_.ScanDr(Chain1Bits(word, breakpt), 33, true);
        return Capture{Chain1Word(out), (out & 1) != 0};
    }
    void Restart() { jtag_.ScanIr(kRestart, 4, true); }
    void Idle(int n) { jtag_.Idle(n); }

private:
    PinJtag<sim::Target> jtag_;
};

}  // namespace simtest
