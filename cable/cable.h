// The parallel-port JTAG cable: everything that knows the port and the
// adapter. Callers are the engine (the open, scans, TAP reset, cable start,
// the fast memory write) and the host (sense lines, reset at unload). The
// layer calls only platform/.
//
// Three concerns, three groups below:
//   port access and set-up    port.cpp (port_access.h), lpt_ini.cpp, open.cpp, sense.cpp
//   TAP control and shifting  tap.cpp, tap_id.cpp
//   adapter fast protocol     adapter.cpp, adapter_scans.cpp, adapter_session.cpp
//   the two scan paths        scan_path.h, fast_bracket.cpp
//
// All state is process-wide and serialised by the host's entry lock; nothing
// here may be interleaved with another port access, since the TAP state is
// implied by the sequence of port writes. The state itself is the layer's
// own (cable/state.h); callers read it through the functions below.
#pragma once

#include <cstdint>

#include "cable/adapter_codes.h"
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

inline constexpr std::int32_t kNoIoDelay = 0;  // without lpt.ini

// The only writers of the port table: port index 0..2 at data register
// address data (status and control follow it); the busy-wait count (a
// negative one counts as 0); the selected port or kLptNone.
void SetLptAddress(int index, std::int32_t data);
void SetIoDelay(std::int32_t iterations);
void SelectLpt(std::int32_t index);
inline constexpr std::int32_t kTransportNone = -1;
inline constexpr std::int32_t kTransportLpt = 1;
inline constexpr std::int32_t kCableLinesUnknown = -1;
inline constexpr std::int32_t kCableLinesHealthy = 3;

// Interface kinds of OpenInterface.
inline constexpr int kInterfaceLpt = 1;

// Result codes of this layer: cable/result_codes.h.

// Port access itself (LptOut, LptIn, the selected port's registers) and the
// layer's module data are the layer's own: cable/state.h.

// A port is selected (0..2 answered the probe at the last open).
bool LptSelected();
// The data register address of port index 0..2 in the port table.
std::int32_t LptDataAddress(int index);
// A parallel port has been opened (the interface of a session).
bool TransportOpen();
// The sense lines as last read by GetCableLines show a fault: read, and
// not healthy.
bool CableLinesFaulty();

// How memory reads are made: the described protocol, or the fast one (its
// bit-banged clocks read TDO only where it is kept, 14-word batches).
// lpt.ini's "reads=fast" line chooses it at every open; the host's read
// protocol command for the session after that.
inline constexpr std::int32_t kReadsDescribed = 0;
inline constexpr std::int32_t kReadsFast = 1;
// kReadsFast or kReadsDescribed (any other value).
void SetReadProtocol(std::int32_t protocol);
// The protocol in force.
std::int32_t ReadProtocol();

// The cable kind lpt.ini names (cable_kind.h), kCableUnknown for a name
// no kind has; the adapter without the line.
inline constexpr int kCableUnknown = -2;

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

// The data register as the cable wants it once the library lets the port
// go (a plain cable's close value, cable_kind.cpp); nothing on the adapter.
void ReleaseCable();

// ---- reset lines (reset_lines.cpp) -----------------------------------------

// nSRST held low and the wait after its release, in ms: lpt.ini's
// "reset_hold=" and "reset_settle=" lines (defaults as ARM7 board files of
// OpenOCD set them: 100 ms each).
inline constexpr std::int32_t kSrstHoldDefaultMs = 100;
inline constexpr std::int32_t kSrstSettleDefaultMs = 100;
// nTRST low and released, where the active cable wires it.
void PulseTrst();
// The active cable wires nSRST and a port is selected.
bool SrstWired();
// nSRST low for the hold time, released, then the settle time; false (and
// nothing written) where the active cable does not wire it.
bool PulseSrst();

// ---- TAP control and bit-level shifting ----------------------------------

// The last TAP reset ended in Run-Test/Idle.
bool TapActive();

// One TCK cycle; returns the TDO sample (0 or 1), taken while TCK is low.
int TapClock(int tdi, int tms, bool endLow);

// Bits of a scan held in each word of a bit string.
inline constexpr int kScanWordBits = 32;

// Shifts count bits in Shift-IR/Shift-DR and leaves the TAP in Exit1.
// Bit strings: bit i in bit (i mod 32) of word i/32, bit 0 first on the
// wire. in / out may be null (zeros shifted; nothing captured). count < 1
// does nothing.
void TapShift(int count, const std::uint32_t* in, std::uint32_t* out);

// One scan on the path chosen by `fast`: AdapterPath() (nothing captured)
// or BitBangPath() (cable/scan_path.h). ScanIR takes the low count
// (1..kScanWordBits) bits of value.
void ScanIR(int count, std::uint32_t value, bool toIdle, bool fast);
void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle, bool fast);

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

inline constexpr std::int32_t kAdapterUnknown = -1;  // a register cache not yet written
// Fast scans dropped because the adapter did not show ready in time, counted
// since load (wrapping). A caller compares the count before and after its
// scans to learn whether all of them ran.
std::uint32_t FastScansDropped();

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
// Its parts, one per file that owns data: cable/state.h.

}  // namespace cable
