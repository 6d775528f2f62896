// Byte access to the parallel port's registers: through the claimed ppdev
// device where there is one (Linux), else with the x86 port instructions,
// which need the grant first (ioperm on Linux, the directio kernel device
// on NT). On Linux an access outside both is dropped (a read answers 0xFF,
// an undriven port): the instruction would fault the process.
#include "platform/native/native_os.h"
#include "platform/native/raw_grant.h"
#include "platform/platform.h"
#if !defined(_WIN32)
#include "platform/native/ppdev.h"
#endif

namespace platform {

namespace {
constexpr std::uint8_t kUndrivenPort = 0xFF;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
#if !defined(_WIN32)
    if (ppdev::AnyClaimed() && ppdev::Out(port, value)) return;
#endif
    if (native::RawPortGranted(port)) native_os::Outb(port, value);
}

std::uint8_t PortIn(std::uint16_t port) {
    std::uint8_t value = kUndrivenPort;
#if !defined(_WIN32)
    if (ppdev::AnyClaimed() && ppdev::In(port, &value)) return value;
#endif
    if (native::RawPortGranted(port)) value = native_os::Inb(port);
    return value;
}

}  // namespace platform

namespace platform {

// Nothing drives a real port but the library, and its registers need no
// giving back; access, once granted, lasts for the process.
bool PortQuiesce() { return true; }
void PortShutdown() {}

}  // namespace platform
