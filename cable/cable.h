// The parallel-port JTAG cable: everything that knows the port and the
// adapter. Callers are the engine (scans, TAP reset, cable start, the fast
// memory write) and the host (open, sense lines, reset at unload). The layer
// calls only platform/.
//
// Three concerns, three groups below:
//   port access and set-up    port.cpp (port_access.h), lpt_ini.cpp, open.cpp, sense.cpp
//   TAP control and shifting  tap.cpp, tap_id.cpp
//   adapter fast protocol     adapter.cpp, adapter_scans.cpp, adapter_session.cpp
//   the two scan paths        scan_path.h, fast_bracket.cpp
//
// All state is process-wide and serialised by the host's entry lock; nothing
// here may be interleaved with another port access, since the TAP state is
// implied by the sequence of port writes.
#pragma once

#include <cstdint>

#include "cable/adapter_codes.h"
#include "cable/cable_kind.h"
#include "cable/chain.h"
#include "cable/lines.h"
#include "cable/port_access.h"
#include "cable/result_codes.h"
#include "cable/scan_path.h"
#include "cable/tap_codes.h"

namespace cable {

// ---- port access and cable set-up -----------------------------------------

inline constexpr int kLptCount = 3;  // LPT1, LPT2, LPT3 at index 0, 1, 2
inline constexpr std::int32_t kLptNone = -1;
// Data register addresses of LPT1, LPT2, LPT3 unless lpt.ini moves them.
inline constexpr std::int32_t kLptDefaultData[kLptCount] = {0x378, 0x3BC, 0x278};
inline constexpr std::int32_t kLptStatusOffset = 1;
inline constexpr std::int32_t kLptControlOffset = 2;

// Port table: register addresses of LPT1..LPT3 (status = data + 1,
// control = data + 2). Stored as 32-bit values, used as 16-bit I/O addresses.
extern std::int32_t g_lptData[kLptCount];
extern std::int32_t g_lptStatus[kLptCount];
extern std::int32_t g_lptControl[kLptCount];
// Selected port 0..2, or kLptNone while no port has answered the probe.
extern std::int32_t g_lptIndex;
// Iterations of the busy wait after every port access: the cable's clock
// divider. Never negative.
extern std::int32_t g_ioDelay;
inline constexpr std::int32_t kNoIoDelay = 0;  // without lpt.ini

// The only writers of the port table: port index 0..2 at data register
// address data (status and control follow it); the busy-wait count (a
// negative one counts as 0); the selected port or kLptNone.
void SetLptAddress(int index, std::int32_t data);
void SetIoDelay(std::int32_t iterations);
void SelectLpt(std::int32_t index);
// Direct port access has been arranged once; never cleared.
extern bool g_portAccessReady;
// Interface opened: 1 once a parallel port has been opened, -1 before.
extern std::int32_t g_transport;
// Cable sense lines as last read by GetCableLines: bit 0 ACK low, bit 1
// paper-end low; 3 healthy, -1 never read.
extern std::int32_t g_cableLines;

inline constexpr std::int32_t kTransportNone = -1;
inline constexpr std::int32_t kTransportLpt = 1;
inline constexpr std::int32_t kCableLinesUnknown = -1;
inline constexpr std::int32_t kCableLinesHealthy = 3;

// Interface kinds of OpenInterface.
inline constexpr int kInterfaceLpt = 1;

// Result codes of this layer: cable/result_codes.h.

// LptOut (port, value) and LptIn (port): cable/port_access.h.

// The registers of the selected port. With no port selected the write is
// dropped and the read answers 0xFF (an undriven port), and no port is
// touched.
inline constexpr std::int32_t kNoPortReads = 0xFF;
inline bool LptSelected() { return g_lptIndex >= 0 && g_lptIndex < kLptCount; }
inline void LptWriteData(std::int32_t value) {
    if (LptSelected()) LptOut(g_lptData[g_lptIndex], value);
}
inline void LptWriteControl(std::int32_t value) {
    if (LptSelected()) LptOut(g_lptControl[g_lptIndex], value);
}
inline std::int32_t LptReadStatus() { return LptSelected() ? LptIn(g_lptStatus[g_lptIndex]) : kNoPortReads; }

// How memory reads are made: the described protocol, or the fast one (its
// bit-banged clocks read TDO only where it is kept, 14-word batches).
// lpt.ini's "reads=fast" line chooses it at every open; the host's read
// protocol command for the session after that.
inline constexpr std::int32_t kReadsDescribed = 0;
inline constexpr std::int32_t kReadsFast = 1;
extern std::int32_t g_readProtocol;
// kReadsFast or kReadsDescribed (any other value).
void SetReadProtocol(std::int32_t protocol);

// The cable kind lpt.ini names (cable_kind.h), kCableUnknown for a name
// no kind has; the adapter without the line.
inline constexpr int kCableUnknown = -2;
extern int g_cableKind;

// Reads lpt.ini from the host program's folder into the port table,
// g_ioDelay, g_readProtocol and g_cableKind. A missing or unreadable file
// changes nothing but the cable kind, which is then the adapter.
void ReadLptIni();

// index 0..2. Re-reads lpt.ini, arranges port access, probes the port.
// 0 port selected, -21 no port access, -13 no adapter answers, -1 bad index.
int LptOpen(int index);

// kind 1: LptOpen(index), then on success g_transport = 1 and the adapter
// configuration. Other kinds: -1, nothing changes. The caller moves the
// session state on success (this layer does not know the session).
int OpenInterface(int kind, int index, std::int32_t configValue);

// Writes the low 7 bits of value to the adapter, framed by codes 11 and 12
// written straight to the control register (the code cache is not used).
void SetAdapterConfig(std::int32_t value);

// -1 with no port selected, else 0..3; also stored in g_cableLines.
std::int32_t GetCableLines();
// The sense lines, as last read, show the cable or the target's power gone:
// anything but both present, lines never read counting as healthy.
bool CableLinesFaulty();

// ---- reset lines (reset_lines.cpp) -----------------------------------------

// nSRST held low and the wait after its release, in ms: lpt.ini's
// "reset_hold=" and "reset_settle=" lines (defaults as ARM7 board files of
// OpenOCD set them: 100 ms each).
inline constexpr std::int32_t kSrstHoldDefaultMs = 100;
inline constexpr std::int32_t kSrstSettleDefaultMs = 100;
extern std::int32_t g_srstHoldMs;
extern std::int32_t g_srstSettleMs;
// nTRST low and released, where the active cable wires it.
void PulseTrst();
// The active cable wires nSRST and a port is selected.
bool SrstWired();
// nSRST low for the hold time, released, then the settle time; false (and
// nothing written) where the active cable does not wire it.
bool PulseSrst();

// ---- TAP control and bit-level shifting ----------------------------------

// The last TAP reset ended in Run-Test/Idle.
extern bool g_tapActive;

// One TCK cycle; returns the TDO sample (0 or 1), taken while TCK is low.
int TapClock(int tdi, int tms, bool endLow);

// Bits of a scan held in each word of a bit string.
inline constexpr int kScanWordBits = 32;

// Shifts count bits in Shift-IR/Shift-DR and leaves the TAP in Exit1.
// Bit strings: bit i in bit (i mod 32) of word i/32, bit 0 first on the
// wire. in / out may be null (zeros shifted; nothing captured). count < 1
// does nothing.
void TapShift(int count, const std::uint32_t* in, std::uint32_t* out);

// Test-Logic-Reset from any state, then Run-Test/Idle when toIdle.
void TapReset(bool toIdle);
// The TAP is no longer taken to rest in Run-Test/Idle (g_tapActive 0)
// without a clock: the EmbeddedICE reads answer all ones until the next
// TapReset to idle.
void TapForgetIdle();

// Identification code, or 0 when no port is selected (no port touched).
std::uint32_t GetID();
// kCableOk when the target identifies as an ARM7TDMI (low 12 bits 0xF0F),
// else kCableNotArm7tdmi.
int CheckID();

// ---- adapter fast protocol -------------------------------------------------

// What the driver last wrote to the adapter's registers; -1 unknown.
extern std::int32_t g_lastStrobe;
extern std::int32_t g_lastIrLength;
extern std::int32_t g_lastDrLength;
extern std::int32_t g_lastEndState;
inline constexpr std::int32_t kAdapterUnknown = -1;
// Fast scans dropped because the adapter did not show ready in time, counted
// since load (wrapping). A caller compares the count before and after its
// scans to learn whether all of them ran.
extern std::uint32_t g_fastScansDropped;
inline std::uint32_t FastScansDropped() { return g_fastScansDropped; }

// A command code, preceded by code 11 when the adapter would not see a change.
void AdapterStrobe(int code);
// Code 11 written directly; the cache then holds 11.
void AdapterIdle();
// Code 7 (fast) or 15 (slow).
void AdapterSetMode(bool fast);
// kind 0..3 (see adapter_codes.h): kCableOk written, kAdapterUnknownReg (nothing written).
int AdapterWriteReg(int kind, int value);
// Bytes alternately with codes 1 and 10.
void AdapterSendBytes(const std::uint8_t* bytes, int count);
// Fast scans on the cached lengths; kCableOk started, kAdapterScanDropped.
int AdapterScanIR(std::uint32_t value);
int AdapterScanDR(const std::uint32_t* words, int count);
// The status register AND 0xF8.
int AdapterStatus();
// One byte to the data register.
void AdapterWriteData(int value);
// Ends fast operation and forgets the register caches.
void AdapterReset();
// The register caches to unknown, as at load: the next fast scan writes its
// end state and lengths again.
void AdapterForgetCaches();
// Cable start of an attach: slow mode, start pulse, TAP reset to idle.
// kCableOk done, kCableNoPort.
int CableInit();

// ---- tests -------------------------------------------------------------------

// Puts every global of this layer back to its value at load. With
// portAccessArranged, port access counts as arranged, as after an earlier
// successful open in the same process (on NT the grant device is then not
// needed again).
void CableResetForTest(bool portAccessArranged = false);
// The parts of it, one per file that owns globals.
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

}  // namespace cable
