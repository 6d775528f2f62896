// Target memory at any address and length.
//
// The library moves whole, aligned words: its block read loads from the word
// address and its block write drops a trailing part word. These helpers read
// the covering words and cut out the bytes asked for, and write part words by
// reading the word, patching its bytes and writing it back. Bytes are in
// target address order whatever the target's byte order.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/common/jtag_client.h"

namespace tools {

// Fails without touching the target when [address, address + length) wraps
// past the end of the 32-bit address space.
Status ReadTarget(JtagClient& client, std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes);

Status WriteTarget(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                   bool verify);

// Range check shared with the tools' argument parsing.
bool RangeFits(std::uint32_t address, std::uint64_t length);

}  // namespace tools
