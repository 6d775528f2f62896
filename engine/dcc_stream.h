// Words streamed into the comms channel for a routine of the debugger's that
// reads them as fast as they come (a loader in the target's RAM).
//
// Each word is one scan chain 2 write of comms data, as the adapter's fast
// scans on the parallel-port cable: chain 2 and INTEST are selected once,
// the adapter keeps the scan's length and end state, and no word waits for
// comms control to show the last one taken. A target that has not read a
// word when the next arrives loses it (comms data is overwritten): the
// routine on the other side must check what it got (a count and a
// checksum). Pad bits shifted ahead of each word (they pass through the
// chain and out at TDO) lengthen every scan, giving a slow target more
// system clocks per word.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

constexpr int kDccStreamMaxWords = 65536;
constexpr int kDccStreamMaxPad = 89;  // the adapter's longest scan is 127 bits

// `count` (1..kDccStreamMaxWords) words, each after `pad` (0..
// kDccStreamMaxPad) bits; *sent = count, or 0 when the adapter dropped a
// scan (then kErrBatch). kErrParam for a null pointer or a count or pad
// out of range; kErrState outside a session (attached, stopped or running).
DccResult DccStream(const std::uint32_t* words, int count, int pad, int* sent);

}  // namespace engine
