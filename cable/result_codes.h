// Results of the cable layer. Code names every result this layer gives,
// with its value; each operation family answers a type of its own that
// takes its enumerators from Code, so that one family's result cannot be
// read as another's (several families give the value 1). The engine passes
// the open's failures on under its own names (engine/result_codes.h); only
// the host's dispatcher turns any of them into integers and text.
#pragma once

#include <cstdint>

namespace cable {

enum class Code : std::int32_t {
    kCableOk = 0,
    // OpenInterface, LptOpen.
    kCableBadParameter = -1,   // not a kind or port this cable serves
    kCableNoAdapter = -13,     // nothing answered the probe
    kCableNoPortAccess = -21,  // the OS did not grant port access
    // The low-level helpers answer kCableOk or one of these.
    kCableNoPort = 1,         // CableInit: no port selected
    kCableNotArm7tdmi = 1,    // CheckID: another identification code
    kAdapterUnknownReg = 1,   // AdapterWriteReg: no such register kind
    kAdapterScanDropped = 1,  // AdapterScanIR/DR: length out of range or adapter not ready
};

// The integer value of a layer code, for the families' enumerators below.
constexpr std::int32_t ValueOf(Code c) { return static_cast<std::int32_t>(c); }

// OpenInterface and LptOpen.
enum class [[nodiscard]] OpenResult : std::int32_t {
    kCableOk = ValueOf(Code::kCableOk),
    kCableBadParameter = ValueOf(Code::kCableBadParameter),
    kCableNoAdapter = ValueOf(Code::kCableNoAdapter),
    kCableNoPortAccess = ValueOf(Code::kCableNoPortAccess),
};

// CableInit: the cable start of an attach.
enum class [[nodiscard]] InitResult : std::int32_t {
    kCableOk = ValueOf(Code::kCableOk),
    kCableNoPort = ValueOf(Code::kCableNoPort),
};

// CheckID: the identification of the target.
enum class [[nodiscard]] IdResult : std::int32_t {
    kCableOk = ValueOf(Code::kCableOk),
    kCableNotArm7tdmi = ValueOf(Code::kCableNotArm7tdmi),
};

// AdapterWriteReg.
enum class [[nodiscard]] AdapterRegResult : std::int32_t {
    kCableOk = ValueOf(Code::kCableOk),
    kAdapterUnknownReg = ValueOf(Code::kAdapterUnknownReg),
};

// AdapterScanIR and AdapterScanDR.
enum class [[nodiscard]] AdapterScanResult : std::int32_t {
    kCableOk = ValueOf(Code::kCableOk),
    kAdapterScanDropped = ValueOf(Code::kAdapterScanDropped),
};

}  // namespace cable
