// The cable layer's module data: the port table, the opened interface, the
// sense lines, the TAP and adapter caches, the lpt.ini settings. Each item
// is defined in the one file that owns it and written only through that
// file's functions; this header is for the layer's own files (and the tests
// that look at them). The layers above use the functions of cable/cable.h:
// the layering check refuses their includes of any header that declares
// module data.
#pragma once

#include <cstdint>

#include "cable/cable.h"
#include "cable/cable_kind.h"
#include "cable/chain.h"
#include "cable/lines.h"
#include "cable/port_access.h"

namespace cable {

// ---- port table and interface (port.cpp, open.cpp, sense.cpp) --------------

// Port table: register addresses of LPT1..LPT3 (status = data + 1,
// control = data + 2). Stored as 32-bit values, used as 16-bit I/O addresses.
extern std::int32_t g_lptData[kLptCount];
extern std::int32_t g_lptStatus[kLptCount];
extern std::int32_t g_lptControl[kLptCount];
// Selected port 0..2, or kLptNone while no port has answered the probe.
extern std::int32_t g_lptIndex;
// Direct port access has been arranged once; never cleared.
extern bool g_portAccessReady;
// Interface opened: kTransportLpt once a parallel port has been opened,
// kTransportNone before.
extern std::int32_t g_transport;
// Cable sense lines as last read by GetCableLines: bit 0 ACK low, bit 1
// paper-end low; kCableLinesHealthy, kCableLinesUnknown never read.
extern std::int32_t g_cableLines;

// The registers of the selected port. With no port selected the write is
// dropped and the read answers 0xFF (an undriven port), and no port is
// touched.
inline constexpr std::int32_t kNoPortReads = 0xFF;
inline void LptWriteData(std::int32_t value) {
    if (LptSelected()) LptOut(g_lptData[g_lptIndex], value);
}
inline void LptWriteControl(std::int32_t value) {
    if (LptSelected()) LptOut(g_lptControl[g_lptIndex], value);
}
inline std::int32_t LptReadStatus() { return LptSelected() ? LptIn(g_lptStatus[g_lptIndex]) : kNoPortReads; }

// ---- lpt.ini settings (lpt_ini.cpp, reset_lines.cpp) ------------------------

// kReadsDescribed or kReadsFast.
extern std::int32_t g_readProtocol;
// The cable kind lpt.ini named (cable_kind.h), kCableUnknown.
extern int g_cableKind;
// nSRST held low and the wait after its release, in ms.
extern std::int32_t g_srstHoldMs;
extern std::int32_t g_srstSettleMs;

// ---- TAP (tap.cpp) -----------------------------------------------------------

// The last TAP reset ended in Run-Test/Idle.
extern bool g_tapActive;

// ---- JTAG chain (chain.cpp, tap_id.cpp) ---------------------------------------

// The layout in force (lpt.ini's at the last open).
extern ChainLayout g_chainLayout;
inline bool ChainPadded() { return g_chainLayout.count > 1; }
inline int PaddedInstructionBits(int count) {
    return g_chainLayout.tdoSideIrBits + count + g_chainLayout.tdiSideIrBits;
}
inline int PaddedDataBits(int count) { return g_chainLayout.tdoSideDevices + count + g_chainLayout.tdiSideDevices; }
// A chain line that did not parse at the last read of lpt.ini: the open
// then fails.
extern bool g_chainMalformed;
// The device that failed the last CheckID.
extern ChainMismatch g_chainMismatch;

// ---- adapter (adapter.cpp) -----------------------------------------------------

// What the driver last wrote to the adapter's registers; kAdapterUnknown.
extern std::int32_t g_lastStrobe;
extern std::int32_t g_lastIrLength;
extern std::int32_t g_lastDrLength;
extern std::int32_t g_lastEndState;
// Fast scans dropped because the adapter did not show ready in time, counted
// since load (wrapping): FastScansDropped.
extern std::uint32_t g_fastScansDropped;

// ---- tests ---------------------------------------------------------------------

// The parts of CableResetForTest, one per file that owns data, each from the
// same constants its definitions use.
void PortResetForTest();
void OpenResetForTest(bool portAccessArranged);
void SenseResetForTest();
void TapResetForTest();
void LptIniResetForTest();
void ResetLinesResetForTest();
void CableKindResetForTest();
void ChainResetForTest();
// The data register holds the TAP pins again, every clock reads TDO (no
// port is touched).
void FastBracketResetForTest();
void LeanClocksResetForTest();
// The register caches forgotten and the dropped-scan count back to 0.
void AdapterResetForTest();

}  // namespace cable
