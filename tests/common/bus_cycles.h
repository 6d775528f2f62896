// Bus cycles as the core drives them, for tests that put them straight on a
// memory or device.
#pragma once

#include <cstdint>

#include "sim/cpu/bus.h"

namespace testsupport {

inline sim::BusCycle WriteCycle(std::uint32_t address, std::uint32_t data, sim::Mas mas = sim::Mas::Word) {
    sim::BusCycle c;
    c.type = sim::CycleType::Write;
    c.address = address;
    c.mas = mas;
    c.data = data;
    return c;
}

inline sim::BusCycle ReadCycle(std::uint32_t address, sim::Mas mas = sim::Mas::Word) {
    sim::BusCycle c;
    c.type = sim::CycleType::Read;
    c.address = address;
    c.mas = mas;
    return c;
}

}  // namespace testsupport
