// The only code that touches the port: one byte out or in, each followed by
// the busy wait. Inline, because every TCK edge of the bit-bang cable is one
// of these calls and the layer must add little to the port's own cost.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace cable {

// Iterations of the busy wait after every port access: the cable's clock
// divider (SetIoDelay). Never negative.
extern std::int32_t g_ioDelay;

// The busy wait itself (port.cpp), out of line: its volatile counter keeps
// every iteration, one store and one load each, in the code.
void IoWaitIterations(std::int32_t iterations);

// The cable's clock divider: every TCK period is a fixed number of port
// accesses, so these iterations set the JTAG clock on a given machine. With
// no delay configured (the default, and always on the simulated port) there
// is no wait and no counter at all.
inline void IoWait() {
    if (g_ioDelay > 0) IoWaitIterations(g_ioDelay);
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
