// The only code that touches the port: one byte out or in, each followed by
// the busy wait. Inline, because every TCK edge of the bit-bang cable is one
// of these calls and the layer must add little to the port's own cost.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace cable {

extern std::int32_t g_ioDelay;

// The cable's clock divider: every TCK period is a fixed number of port
// accesses, so these iterations set the JTAG clock on a given machine. The
// counter is volatile so that each iteration really runs.
inline void IoWait() {
    volatile std::int32_t n = g_ioDelay;
    while (n > 0) n = n - 1;
}

// One byte to / from a 16-bit I/O address, each followed by the busy wait.
inline void LptOut(std::int32_t port, std::int32_t value) {
    platform::PortOut(static_cast<std::uint16_t>(port), static_cast<std::uint8_t>(value));
    IoWait();
}

inline std::int32_t LptIn(std::int32_t port) {
    const std::int32_t value = platform::PortIn(static_cast<std::uint16_t>(port));
    IoWait();
    return value;
}

}  // namespace cable
