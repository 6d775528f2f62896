// The x86 port instructions. The process must hold the grant first (ioperm
// on Linux, the directio kernel device on NT), or the instruction faults.
#include "platform/native/native_os.h"

namespace platform::native_os {

void Outb(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "Nd"(port)); }

std::uint8_t Inb(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

}  // namespace platform::native_os
