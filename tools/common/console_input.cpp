#include "tools/common/console_input.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace tools {

namespace {

// How long one wait for input lasts before Ctrl-C is looked at again.
constexpr int kSliceMs = 20;

}  // namespace

#if defined(_WIN32)
ConsoleRead ReadConsoleByte(std::FILE* in, std::uint8_t* byte, const std::function<bool()>& giveUp) {
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(in)));
    if (h == INVALID_HANDLE_VALUE) return ConsoleRead::Error;
    if (GetFileType(h) == FILE_TYPE_PIPE) {
        // A pipe has no wait with a timeout: look for bytes in slices.
        for (;;) {
            if (giveUp()) return ConsoleRead::Interrupted;
            DWORD available = 0;
            if (!PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return ConsoleRead::End;
            if (available != 0) break;
            Sleep(kSliceMs);
        }
    }
    DWORD got = 0;
    const BOOL ok = ReadFile(h, byte, 1, &got, nullptr);
    // Ctrl-C at a console ends the read with nothing.
    if (giveUp()) return ConsoleRead::Interrupted;
    if (!ok) return GetLastError() == ERROR_BROKEN_PIPE ? ConsoleRead::End : ConsoleRead::Error;
    return got == 1 ? ConsoleRead::Byte : ConsoleRead::End;
}
#else
ConsoleRead ReadConsoleByte(std::FILE* in, std::uint8_t* byte, const std::function<bool()>& giveUp) {
    const int fd = fileno(in);
    for (;;) {
        if (giveUp()) return ConsoleRead::Interrupted;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, kSliceMs);
        if (ready < 0 && errno != EINTR) return ConsoleRead::Error;
        if (ready <= 0) continue;
        const ssize_t n = read(fd, byte, 1);
        if (n == 1) return ConsoleRead::Byte;
        if (n == 0) return ConsoleRead::End;
        if (errno != EINTR && errno != EAGAIN) return ConsoleRead::Error;
    }
}
#endif

}  // namespace tools
