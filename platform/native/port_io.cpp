// Direct byte access to the parallel port's registers with the x86 port
// instructions. The process must have been granted access first (ioperm on
// Linux, the directio kernel device on NT), or the instruction faults.
#include "platform/platform.h"

namespace platform {

void PortOut(std::uint16_t port, std::uint8_t value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

std::uint8_t PortIn(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

}  // namespace platform

namespace platform {

// Nothing drives a real port but the library, and its registers need no
// giving back; access, once granted, lasts for the process.
bool PortQuiesce() { return true; }
void PortShutdown() {}

}  // namespace platform
