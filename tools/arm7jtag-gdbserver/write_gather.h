// GDB's memory writes gathered into runs before they reach the library.
//
// GDB splits a load into one packet per packet size, each ending wherever
// its bytes ran out: every packet edge that is not on a word boundary costs
// the library a read-modify-write of a part word, and a packet below the
// library's fast-write size is bit-banged word by word. Writes to adjacent
// addresses are therefore held and sent as one: a run goes to the target as
// soon as it holds kRunBytes (then all of its whole words, the part word at
// its end stays for the next packet), and the rest when anything else is
// asked of the target.
//
// GDB waits for the reply of each packet before it sends the next, so a
// held packet is answered before its bytes reach the target. What a flush
// reports belongs to the packet that caused it: the write that filled the
// run, or the next packet that touches the target (which is then not
// carried out, so nothing runs on memory that was not written).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tools/common/status.h"

namespace gdb {

class WriteGather {
public:
    // Writes one piece to the target (address order, any alignment).
    using Sink = std::function<tools::Status(std::uint32_t address, const std::vector<std::uint8_t>& bytes)>;
    // The library's fast write starts at this size.
    static constexpr std::uint32_t kRunBytes = 4096;

    explicit WriteGather(Sink sink) : sink_(std::move(sink)) {}

    // One GDB write. A packet that does not continue the held run first
    // flushes it (a failure of that flush is this packet's, and its own
    // bytes are then dropped).
    tools::Status Write(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    // Sends whatever is held; the run is gone afterwards whatever the result.
    tools::Status Flush();
    bool holding() const { return !held_.empty(); }

private:
    Sink sink_;
    std::uint32_t start_ = 0;
    std::vector<std::uint8_t> held_;
};

}  // namespace gdb
