// Opening the session's interface (the open command), and the cable facts
// the host reports about the session: the port's address, the read
// protocol in force, the chain device that failed identification.
#pragma once

#include <cstdint>

#include "cable/cable.h"
#include "cable/chain.h"

namespace engine {

// Opens interface kind (cable::kInterfaceLpt, or another kind the cable
// refuses) on port index 0..cable::kLptCount - 1 with the adapter
// configuration value: the cable's open (lpt.ini, port access, the probe,
// the adapter configuration), then on success the session passes through
// SESSION_OPENING into SESSION_SYSDOWN. When the probe found no adapter and
// no port is selected any more, the session the old port served is gone
// too: an open session falls back to SESSION_SYSDOWN. Returns the cable's
// result (cable::kCableOk, kCableNoAdapter, kCableNoPortAccess, -1 for a
// refused kind).
std::int32_t OpenSession(int kind, int index, std::int32_t configValue);

// The data register address of port index 0..cable::kLptCount - 1 (the
// port table, as lpt.ini set it at the last open).
std::int32_t PortAddress(int index);

// The memory read protocol for the session, until the next open reads
// lpt.ini again: cable::kReadsDescribed or cable::kReadsFast; any other
// value is refused with kErrParam and changes nothing.
std::int32_t SelectReadProtocol(std::int32_t protocol);
std::int32_t ReadProtocolInForce();

// The JTAG chain in force and the device that failed the last
// identification (set false when none did).
const cable::ChainLayout& ChainInForce();
const cable::ChainMismatch& ChainMismatchFound();

// The sense lines read now: -1 with no port selected, else 0..3 (bit 0 ACK
// low, bit 1 paper-end low; 3 healthy).
std::int32_t CableLines();

// At unload: the target's TAP parked in Test-Logic-Reset and the cable's
// data register at its close value; with no port selected no port is
// touched.
void ParkCable();

}  // namespace engine
