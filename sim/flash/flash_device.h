// A flash memory (and its controller) on the board's bus: it claims its
// address windows ahead of plain memory, answers the core's cycles, and
// keeps time by the board's cycle count.
#pragma once

#include <cstdint>
#include <string>

#include "sim/cpu/bus.h"

namespace sim {

class FlashDevice {
public:
    virtual ~FlashDevice() = default;
    // True when address belongs to one of the device's windows.
    virtual bool Claims(std::uint32_t address) const = 0;
    virtual bool Read(BusCycle& cycle) = 0;
    virtual bool Write(const BusCycle& cycle) = 0;
    // Completes what has finished by now.
    virtual void Sync() = 0;
    // The board cycle at which the device next changes by itself
    // (UINT64_MAX: never until it is accessed).
    virtual std::uint64_t NextEvent() const = 0;
    // The core's reset (nRESET) reaching the device.
    virtual void CoreReset() {}
};

}  // namespace sim
