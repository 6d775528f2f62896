// The grant of port access. On Linux it is per process and needs
// CAP_SYS_RAWIO: data, status and control register, three addresses from
// base. On Windows the grant comes with opening the directio device.
#if defined(_WIN32)
#else
#include <sys/io.h>
#endif

#include "platform/platform.h"

namespace platform {

namespace {
constexpr unsigned long kPortRegisters = 3;  // data, status, control
}

bool ArrangePortAccess(std::uint16_t base) {
#if defined(_WIN32)
    (void)base;
    (void)kPortRegisters;
    return true;
#else
    return ioperm(base, kPortRegisters, 1) == 0;
#endif
}

bool PortAccessNeedsDevice() { return IsNtFamily(); }

}  // namespace platform
