// What the native io half does the same on every system: whether the grant
// needs the kernel device, and the unload steps. The port accesses and the
// grant are each system's own (port_linux.cpp, port_win32.cpp).
#include "platform/platform.h"

namespace platform {

bool PortAccessNeedsDevice() { return IsNtFamily(); }

// Nothing drives a real port but the library, and its registers need no
// giving back; access, once granted, lasts for the process.
bool PortQuiesce() { return true; }
void PortShutdown() {}

}  // namespace platform
