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
inline constexpr std::int32_t kTransportNone = -1;
inline constexpr std::int32_t kTransportLpt = 1;
inline constexpr std::int32_t kCableLinesUnknown = -1;
inline constexpr std::int32_t kCableLinesHealthy = 3;

// Interface kinds of OpenInterface.
inline constexpr int kInterfaceLpt = 1;

// Result codes of this layer: cable/result_codes.h.

// The layer's own steps (port access, the port table's writers, lpt.ini,
// the port probe, bit-level TAP clocks, the adapter's registers) and its
// module data: cable/state.h.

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

// kind 1: LptOpen(index), then on success g_transport = 1 and the adapter
// configuration. Other kinds: -1, nothing changes. The caller moves the
// session state on success (this layer does not know the session).
OpenResult OpenInterface(int kind, int index, std::int32_t configValue);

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
// The active cable wires nSRST and a port is selected.
bool SrstWired();
// nSRST low for the hold time, released, then the settle time; false (and
// nothing written) where the active cable does not wire it.
[[nodiscard]] bool PulseSrst();

// ---- TAP control and bit-level shifting ----------------------------------

// The last TAP reset ended in Run-Test/Idle.
bool TapActive();

// Bits of a scan held in each word of a bit string.
inline constexpr int kScanWordBits = 32;

// Test-Logic-Reset from any state, then Run-Test/Idle when toIdle.
void TapReset(bool toIdle);
// The TAP is no longer taken to rest in Run-Test/Idle (g_tapActive 0)
// without a clock: the EmbeddedICE reads answer all ones until the next
// TapReset to idle.
void TapForgetIdle();

// kCableOk when the target identifies as an ARM7TDMI (low 12 bits 0xF0F),
// else kCableNotArm7tdmi.
IdResult CheckID();

// ---- adapter fast protocol -------------------------------------------------

// Fast scans dropped because the adapter did not show ready in time, counted
// since load (wrapping). A caller compares the count before and after its
// scans to learn whether all of them ran.
std::uint32_t FastScansDropped();

// Ends fast operation and forgets the register caches.
void AdapterReset();
// Cable start of an attach: slow mode, start pulse, TAP reset to idle.
// kCableOk done, kCableNoPort.
InitResult CableInit();

// ---- tests -------------------------------------------------------------------

// Puts every global of this layer back to its value at load. With
// portAccessArranged, port access counts as arranged, as after an earlier
// successful open in the same process (on NT the grant device is then not
// needed again).
void CableResetForTest(bool portAccessArranged = false);
// Its parts, one per file that owns data: cable/state.h.

}  // namespace cable
