// The kinds of parallel-port JTAG cable: which data-register bit drives
// which target line, which status bit carries TDO, which lines the cable
// inverts, what the data register holds at open and at close, and what the
// cable can do beyond bit-banging. lpt.ini's "cable=" line picks one at
// every open; without it the adapter is used, as always.
//
//   adapter   the adapter with the fast protocol: TCK D0, TMS D1, TDI D6,
//             TDO on BUSY; its configuration value, start pulse, fast
//             scans and the two sense lines (ACK, paper end); no reset lines
//   wiggler   TMS D1, TCK D2, TDI D3, nTRST D4, nSRST D0 (through the
//             cable's open-collector inverter: D0 high pulls nSRST low),
//             D7 high while in use; TDO on BUSY
//   arm-jtag  the Wiggler layout with the reset bits swapped: nTRST on D0
//             (inverted), nSRST on D4
//   dlc5      TDI D0, TCK D1, TMS D2, D4 high while in use; TDO on SELECT
//             (not inverted by the port); no reset lines
//
// (The bit assignments are those of the cables' schematics as OpenOCD's
// parport driver tabulates them.) Every cable but the adapter is plain: all
// its scans are bit-banged, it has no sense lines and no configuration.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cable {

struct CableKind {
    const char* name;  // lpt.ini's value
    std::uint8_t tck, tms, tdi;
    std::uint8_t ntrst, nsrst;  // 0 where the cable does not wire the line
    std::uint8_t inverted;      // data bits the cable inverts on their way to the target
    std::uint8_t tdo;           // the status bit
    bool tdoInverted;           // BUSY: the port inverts it
    std::uint8_t inUse;         // data bits held high while the cable is in use (buffer supply, enable)
    std::uint8_t atClose;       // the data register once the library lets the port go
    bool adapter;               // fast protocol, configuration value, start pulse, sense lines
};

inline constexpr std::uint8_t kNoLine = 0;

inline constexpr CableKind kCableKinds[] = {
    //  name        tck   tms   tdi   nTRST nSRST inv   tdo   inv.tdo in use close adapter
    {"adapter", 0x01, 0x02, 0x40, kNoLine, kNoLine, 0x00, 0x80, true, 0x00, 0x00, true},
    {"wiggler", 0x04, 0x02, 0x08, 0x10, 0x01, 0x01, 0x80, true, 0x80, 0x80, false},
    {"arm-jtag", 0x04, 0x02, 0x08, 0x01, 0x10, 0x01, 0x80, true, 0x80, 0x80, false},
    {"dlc5", 0x02, 0x04, 0x01, kNoLine, kNoLine, 0x00, 0x10, false, 0x10, 0x10, false},
};
inline constexpr int kCableKindCount = sizeof kCableKinds / sizeof kCableKinds[0];
inline constexpr int kCableAdapter = 0;

// The cable lpt.ini chose at the last open (the adapter without the line).
const CableKind& ActiveCable();
// index into kCableKinds; any other value picks the adapter.
void SelectCable(int index);
// The index of the kind named name (case as written in the table), or -1.
int CableKindIndex(const char* name, std::size_t length);

// The active cable's lines as the bit-banged clocks use them, worked out
// at every selection and reset-line change. `idle` is every data bit other
// than TCK, TMS and TDI as it must be on the wire: the bits held high while
// in use and the reset lines (released unless asserted), the cable's
// inversions applied. On the adapter it is 0.
struct ActiveLines {
    std::int32_t tck, tms, tdi;
    std::int32_t idle;
    std::int32_t tdo;
    bool tdoInverted;
};
extern ActiveLines g_lines;

// The data register for these TAP pins on the active cable; on the adapter
// exactly the three pin bits.
inline std::int32_t DataValue(int tck, int tms, int tdi) {
    return (tck ? g_lines.tck : 0) | (tms ? g_lines.tms : 0) | (tdi ? g_lines.tdi : 0) | g_lines.idle;
}
// TDO from a status byte read on the active cable.
inline int TdoFromStatus(std::int32_t status) { return ((status & g_lines.tdo) != 0) != g_lines.tdoInverted ? 1 : 0; }

// The reset lines of the active cable (no effect where not wired): asserted
// drives the line low at the target. The data register is written at once
// with the TAP pins low.
bool CableHasLine(std::uint8_t line);
void SetResetLines(bool ntrstAsserted, bool nsrstAsserted);

}  // namespace cable
