// The checksum GDB's compare-sections asks for (qCRC: CRC-32, polynomial
// 0x04C11DB7, most significant bit first, from all ones, no final
// inversion), on the host and computed on the target by a routine of ours
// in the work area (driven by a table of nibble remainders that travels with
// its code: about 19 core cycles a byte instead of the 40-odd port accesses
// a byte of reading it back).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/jtag_client.h"

namespace tools {

inline constexpr std::uint32_t kGdbCrcStart = 0xFFFFFFFFu;
std::uint32_t GdbCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n);

// The CRC of [address, address + length) from kGdbCrcStart, computed on the
// halted core, which is left as it was (registers, work area, the hardware
// unit back to book's). Refused when the work area overlaps the range or is
// too small for the routine.
Status TargetCrc32(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                   std::uint32_t length, std::uint32_t* crc);

// A download's verify: the target's CRC of the range against the host's of
// bytes; on a mismatch the range is read back and the failure names the
// first address that differs as VerifyTarget does.
Status VerifyOnTarget(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                      const std::uint8_t* bytes, std::uint32_t length);

}  // namespace tools
