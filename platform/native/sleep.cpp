// Real-time sleeps for the real port.
#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <ctime>
#endif

#include "platform/platform.h"

namespace platform {

void SleepMs(int ms) {
    if (ms <= 0) return;
#if defined(_WIN32)
    Sleep(static_cast<DWORD>(ms));
#else
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; sleep on for what remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
#endif
}

}  // namespace platform
