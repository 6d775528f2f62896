// The remote-bitbang protocol (as OpenOCD 0.12 speaks it) on a simulated
// target: one ASCII character per request.
//
//   '0'..'7'  set TCK, TMS, TDI: value = 4*TCK + 2*TMS + TDI
//   'R'       read TDO: answered with '0' or '1', in request order
//   'r'..'u'  set the reset lines: value = 2*TRST + SRST, 1 = asserted
//   'B' 'b'   LED on/off (nothing to light here)
//   'Q'       the client is done: the server closes this connection
//
// Anything else is ignored.
#pragma once

#include <cstddef>
#include <string>

#include "sim/target/target.h"

namespace bitbang {

class Session {
public:
    explicit Session(sim::Target& target) : target_(target) {}

    // Handles every request in data; appends the answers to replies.
    // Returns false once 'Q' has been seen (later bytes are not handled).
    bool Feed(const char* data, std::size_t size, std::string& replies);

    std::size_t Requests() const { return requests_; }

private:
    sim::Target& target_;
    std::size_t requests_ = 0;
};

}  // namespace bitbang
