// Operating-system facts and device access on Linux.
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/handle_fd.h"

namespace platform {

bool IsNtFamily() { return false; }

bool HostProgramPath(char* buf, std::size_t size) {
    if (buf == nullptr || size < 2) return false;
    // readlink does not terminate and truncates silently: a result that
    // fills the buffer may have been cut.
    const ssize_t n = ::readlink("/proc/self/exe", buf, size);
    if (n <= 0 || static_cast<std::size_t>(n) >= size) return false;
    buf[n] = '\0';
    return true;
}

char PathSeparator() { return '/'; }

Handle OpenDevice(const char* name) {
    if (name == nullptr) return nullptr;
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    return fd < 0 ? nullptr : posix::HandleFromFd(fd);
}

void CloseDevice(Handle device) {
    if (device != nullptr) ::close(posix::FdFromHandle(device));
}

}  // namespace platform
