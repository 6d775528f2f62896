// The cable layer's own part: its module data (the port table, the opened
// interface, the sense lines, the TAP and adapter caches, the lpt.ini
// settings) and the steps only its own files call. Each item of data is
// defined in the one file that owns it and written only through that
// file's functions; this header is for the layer's own files (and the tests
// that drive them). The layers above use the functions of cable/cable.h:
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

// ---- the layer's own steps (port.cpp, lpt_ini.cpp, open.cpp, reset_lines.cpp,
// tap.cpp, tap_id.cpp, adapter.cpp) --------------------------------------------

// Data register addresses of LPT1, LPT2, LPT3 unless lpt.ini moves them.
inline constexpr std::int32_t kLptDefaultData[kLptCount] = {0x378, 0x3BC, 0x278};
inline constexpr std::int32_t kLptStatusOffset = 1;
inline constexpr std::int32_t kLptControlOffset = 2;

inline constexpr std::int32_t kNoIoDelay = 0;  // without lpt.ini

// The only writers of the port table: port index 0..2 at data register
// address data (status and control follow it); the busy-wait count (a
// negative one counts as 0); the selected port or kLptNone.
void SetLptAddress(int index, std::int32_t data);
void SetIoDelay(std::int32_t iterations);
void SelectLpt(std::int32_t index);

// A cable=<name> line whose name no kind has.
inline constexpr int kCableUnknown = -2;

// What lpt.ini says that only the open that read it needs: the cable kind
// it names (cable_kind.h; kCableUnknown; the adapter without the line), and
// a chain line that did not parse (the open then fails).
struct LptIniFound {
    int cableKind = kCableAdapter;
    bool chainMalformed = false;
};

// Reads lpt.ini from the host program's folder into the port table,
// g_ioDelay, g_readProtocol and the chain layout. A missing or unreadable
// file changes nothing but the chain layout (the adapter alone on its
// chain), and is found naming the adapter.
[[nodiscard]] LptIniFound ReadLptIni();

// index 0..2. Re-reads lpt.ini, arranges port access, probes the port.
// 0 port selected, -21 no port access, -13 no adapter answers, -1 bad index.
OpenResult LptOpen(int index);

// Writes the low 7 bits of value to the adapter, framed by codes 11 and 12
// written straight to the control register (the code cache is not used).
void SetAdapterConfig(std::int32_t value);

// nTRST low and released, where the active cable wires it.
void PulseTrst();

// One TCK cycle; returns the TDO sample (0 or 1), taken while TCK is low.
int TapClock(int tdi, int tms, bool endLow);

// Shifts count bits in Shift-IR/Shift-DR and leaves the TAP in Exit1.
// Bit strings: bit i in bit (i mod 32) of word i/32, bit 0 first on the
// wire. in / out may be null (zeros shifted; nothing captured). count < 1
// does nothing.
void TapShift(int count, const std::uint32_t* in, std::uint32_t* out);

// Identification code, or 0 when no port is selected (no port touched).
std::uint32_t GetID();

inline constexpr std::int32_t kAdapterUnknown = -1;  // a register cache not yet written
// A command code, preceded by code 11 when the adapter would not see a change.
void AdapterStrobe(int code);
// Code 11 written directly; the cache then holds 11.
void AdapterIdle();
// Code 7 (fast) or 15 (slow).
void AdapterSetMode(bool fast);
// kind 0..3 (see adapter_codes.h): kCableOk written, kAdapterUnknownReg (nothing written).
AdapterRegResult AdapterWriteReg(int kind, int value);
// Bytes alternately with codes 1 and 10.
void AdapterSendBytes(const std::uint8_t* bytes, int count);
// Fast scans on the cached lengths; kCableOk started, kAdapterScanDropped.
AdapterScanResult AdapterScanIR(std::uint32_t value);
AdapterScanResult AdapterScanDR(const std::uint32_t* words, int count);
// The status register AND 0xF8.
int AdapterStatus();
// One byte to the data register.
void AdapterWriteData(int value);
// The register caches to unknown, as at load: the next fast scan writes its
// end state and lengths again.
void AdapterForgetCaches();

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
