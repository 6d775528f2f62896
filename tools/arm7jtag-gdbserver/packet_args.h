// What the packet handlers share: the replies GDB knows by their text, the
// packet size offered to it, and the parsing of hex arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/rsp_framing.h"

namespace gdb {

inline constexpr const char* kStopTrap = "S05";       // SIGTRAP: breakpoint or step
inline constexpr const char* kStopInterrupt = "S02";  // SIGINT: Ctrl-C
inline constexpr const char* kErrorGeneric = "E01";
inline constexpr const char* kErrorArgs = "E02";
inline constexpr const char* kErrorInterrupted = "E04";

// Packet size offered to GDB (hex in qSupported): bytes of one packet body,
// as much as the framing takes (rsp::kMaxPacketBytes). GDB's load writes
// packets this long, each on the library's fast path; every packet costs a
// fast bracket of its own, so the longest is the cheapest (a 64 KiB load:
// 7,654 port accesses/KiB at 128 KiB, 9,306 at 16 KiB; bench_gdb_load).
inline constexpr std::size_t kPacketSize = rsp::kMaxPacketBytes;

// Bare hex digits (1 to 16).
bool ParseHex(const std::string& s, std::uint64_t* v);

// Bare hex digits naming an address of the 32-bit address space.
bool ParseAddress(const std::string& s, std::uint32_t* address);

// "addr,len" (optionally followed by ':' data or ',' kind), the range inside
// the 32-bit address space.
bool ParseAddressLength(const std::string& s, std::uint32_t* address, std::uint32_t* length);

std::vector<std::string> Split(const std::string& s, char sep);

}  // namespace gdb
