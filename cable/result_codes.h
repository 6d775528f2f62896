// Integer results of the cable layer. The engine passes the open's failures
// on under its own names (engine/result_codes.h); only the host's dispatcher
// turns any of them into text.
#pragma once

namespace cable {

// OpenInterface.
inline constexpr int kCableOk = 0;
inline constexpr int kCableBadParameter = -1;   // not a kind or port this cable serves
inline constexpr int kCableNoAdapter = -13;     // nothing answered the probe
inline constexpr int kCableNoPortAccess = -21;  // the OS did not grant port access

// The low-level helpers answer kCableOk or one of these.
inline constexpr int kCableNoPort = 1;         // CableInit: no port selected
inline constexpr int kCableNotArm7tdmi = 1;    // CheckID: another identification code
inline constexpr int kAdapterUnknownReg = 1;   // AdapterWriteReg: no such register kind
inline constexpr int kAdapterScanDropped = 1;  // AdapterScanIR/DR: length out of range or adapter not ready

}  // namespace cable
