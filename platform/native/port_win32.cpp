// The port on Windows. On the NT family the cable layer opens the directio
// kernel device, which grants the process the whole port space for as long
// as it lives; the older systems let every process use the port
// instructions. Either way nothing is claimed per port and nothing is
// refused here.
#include "platform/native/native_os.h"
#include "platform/platform.h"

namespace platform {

bool ArrangePortAccess(std::uint16_t) { return true; }

PortAccessFault LastPortAccessFault(const char** device) {
    *device = "";
    return PortAccessFault::None;
}

void PortOut(std::uint16_t port, std::uint8_t value) { native_os::Outb(port, value); }

std::uint8_t PortIn(std::uint16_t port) { return native_os::Inb(port); }

}  // namespace platform
