// The tools' read-back of what they put into target memory: the bytes read
// again through the session's read protocol (the fast one unless the user
// asked for the described one) and compared with what was sent, so memory
// that ignores writes (ROM, flash, nothing mapped) is reported, not taken
// for done.
#pragma once

#include <cstdint>

#include "tools/common/jtag_client.h"

namespace tools {

// Ok when [address, address + length) holds bytes; else fails naming the
// first address that differs, what it holds and what was sent ("verify
// failed at 0x00000000: the target holds 0x00, 0x18 was sent"), or the
// read's own failure.
Status VerifyTarget(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);

}  // namespace tools
