// The ARM7TDMI's own debug accesses, built on the TAP scans of the cable
// layer: scan-chain selection, one word through scan chain 1 (an injected
// instruction, or a value the core drives onto its data bus), and the
// EmbeddedICE registers through scan chain 2.
//
// Nothing here remembers which chain is selected: every chain access selects
// its chain again. A scan chain 1 access relies on the caller having selected
// chain 1 and loaded INTEST (SelectChain1) since the last EmbeddedICE access,
// which always leaves chain 2 selected.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cable/tap_codes.h"

namespace engine {

// ---- JTAG instructions (4-bit instruction register) ---------------------------
constexpr std::uint32_t kJtagScanN = 2;    // next 4-bit data scan selects the scan chain
constexpr std::uint32_t kJtagRestart = 4;  // core leaves debug state on entering Run-Test/Idle
constexpr std::uint32_t kJtagIntest = 12;  // data scans reach the selected chain
// IDCODE is the cable layer's (cable::kIrIdcode): it identifies the target.
constexpr int kIrBits = cable::kIrLength;

// ---- Scan chains ------------------------------------------------------------------
constexpr int kChainDebug = 1;  // 33 bits: BREAKPT, then data bus bit 31 .. 0
constexpr int kChainIce = 2;    // 38 bits: data 0..31, register 0..4, read/write
constexpr int kChainSelectBits = 4;
constexpr int kChain1Bits = 33;
constexpr int kChain2Bits = 38;
constexpr int kIceAddressBits = 6;  // register number and the read/write bit
constexpr std::uint32_t kIceRegMask = 0x1F;
constexpr std::uint32_t kIceWrite = 0x20;  // read/write bit above the register number

// ---- EmbeddedICE registers (scan chain 2 address field) ----------------------------
enum : int {
    ARMICE_DEBUG_CTRL = 0,
    ARMICE_DEBUG_ST = 1,
    ARMICE_COMMS_CTRL = 4,
    ARMICE_COMMS_DATA = 5,
    ARMICE_WP0_ADDR = 8,
    ARMICE_WP0_ADDR_MASK = 9,
    ARMICE_WP0_DATA = 10,
    ARMICE_WP0_DATA_MASK = 11,
    ARMICE_WP0_CTRL = 12,
    ARMICE_WP0_CTRL_MASK = 13,
    ARMICE_WP1_ADDR = 16,
    ARMICE_WP1_ADDR_MASK = 17,
    ARMICE_WP1_DATA = 18,
    ARMICE_WP1_DATA_MASK = 19,
    ARMICE_WP1_CTRL = 20,
    ARMICE_WP1_CTRL_MASK = 21,
};

// Debug control bits.
constexpr std::uint32_t kDbgCtrlDbgrq = 0x02;
constexpr std::uint32_t kDbgCtrlIntdis = 0x04;
// Debug status bits.
constexpr std::uint32_t kDbgStDbgack = 0x01;
constexpr std::uint32_t kDbgStNmreq = 0x08;
constexpr std::uint32_t kDbgStTbit = 0x10;
// The core is in debug state with no memory cycle pending.
constexpr std::uint32_t kDbgStHalted = kDbgStDbgack | kDbgStNmreq;

// What an EmbeddedICE read yields while the TAP is parked.
constexpr std::uint32_t kIceParked = 0xFFFFFFFF;

// ---- Operations -------------------------------------------------------------------
// The chain selections, FeedChain1, ScanRestart and AddressICEReg run on the
// cable's active scan path: the adapter's fast protocol inside a fast
// bracket (cable/scan_path.h), bit-banged otherwise. Every access whose
// capture is used is bit-banged.

// Selects scan chain `chain` (0..15). Silent when no port is selected.
void SelectScanChain(int chain);

// Selects scan chain 1 and loads INTEST, without passing through
// Run-Test/Idle (so the core is not clocked).
void SelectChain1();

// One scan chain 1 access ending in Run-Test/Idle (one core clock in debug
// state): `instruction` onto the data bus with BREAKPT `breakpt`.
// ScanChain1 is bit-banged and returns the data bus as captured;
// FeedChain1 captures nothing and runs on the active path.
std::uint32_t ScanChain1(std::uint32_t instruction, int breakpt);
void FeedChain1(std::uint32_t instruction, int breakpt);

// The captured BREAKPT bit of the first ScanChain1 after MarkFirstBreakpt
// (0 until then). At debug entry it tells how the core stopped: 1 after a
// watchpoint (or a return from system speed), 0 after a breakpoint.
void MarkFirstBreakpt();
int FirstBreakpt();
// Disarmed, the kept bit 0, as at load.
void ScanChainResetForTest();

// Reverses a 33-bit string packed in two words, in place: bit k <- bit 32-k.
void ReverseBits(std::uint32_t bits[2]);

// Loads RESTART passing through Run-Test/Idle: the core leaves debug state.
void ScanRestart();

// EmbeddedICE register access over scan chain 2, always bit-banged.
// GetICEReg answers kIceParked without touching the port while the TAP is
// parked.
std::uint32_t GetICEReg(int reg);
void SetICEReg(int reg, std::uint32_t value);

// The two halves of GetICEReg, for polling one register. AddressICEReg
// selects chain 2, loads INTEST and addresses `reg` for reading (on the
// active path; nothing is captured). PollICEReg, bit-banged, then
// shifts only the six bits of the chain nearest TDO: they bring out the
// register's bits 0..5 as captured now, and the six bits shifted in address
// `reg` again, so that each further call reads it afresh at a sixth of a
// full read's cost. Bits 6..31 of the answer are 0; kIceParked while the
// TAP is parked (nothing scanned).
void AddressICEReg(int reg);
std::uint32_t PollICEReg(int reg);

}  // namespace engine
