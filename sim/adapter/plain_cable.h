// A plain parallel-port JTAG cable between the port and the board, wired as
// its schematic shows: data lines D0..D7 (DB-25 pins 2..9) drive the
// target's TCK, TMS, TDI, nTRST and nSRST, directly or through the cable's
// inverting stage (an open-collector transistor pulls the line low while
// its data line is high); the target's TDO comes back on one status line.
// Nothing else of the port is connected: the other status lines float high
// (the port's BUSY input, status bit 7, reads inverted, so a floating BUSY
// reads 0), and the data register reads back what was written.
//
//   Wiggler      D0 → nSRST (inverting), D1 → TMS, D2 → TCK, D3 → TDI,
//                D4 → nTRST; TDO → BUSY (pin 11)
//   ARM-JTAG     as the Wiggler with the reset lines swapped: D0 → nTRST
//                (inverting), D4 → nSRST
//   dlc5         the FPGA vendor's parallel download cable:
//                D0 → TDI, D1 → TCK, D2 → TMS; TDO → SELECT (pin 13);
//                no reset lines
#pragma once

#include <cstdint>
#include <string>

namespace sim {

enum class CableKind : std::uint8_t { Adapter, Wiggler, ArmJtag, Dlc5 };

// The name as the board key "cable=" writes it; false for an unknown one.
bool ParseCableKind(const std::string& name, CableKind* kind);

// What the cable puts on the target's lines for one data-register value.
struct CableLines {
    bool tck, tms, tdi;
    bool trst_asserted, srst_asserted;  // the line low at the target
};

class PlainCable {
public:
    explicit PlainCable(CableKind kind);
    CableLines Lines(std::uint8_t data) const;
    // The status register with the target's TDO at tdo.
    std::uint8_t Status(bool tdo) const;

private:
    struct Wire {
        int data_bit;  // -1: not wired
        bool inverting;
    };
    Wire tck_, tms_, tdi_, ntrst_, nsrst_;
    int tdo_status_bit_;
};

}  // namespace sim
