// The Linux system calls behind the native io half: device files, ioctls and
// the raw port grant.
#include <fcntl.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native/native_os.h"

namespace platform::native_os {

int Open(const char* path) {
    int fd;
    do {
        fd = ::open(path, O_RDWR | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd >= 0 ? fd : -errno;
}

void Close(int fd) { ::close(fd); }

int Ioctl(int fd, unsigned long request, std::uint8_t* value) { return ::ioctl(fd, request, value) == 0 ? 0 : -errno; }

bool Ioperm(std::uint16_t base, unsigned count) { return ::ioperm(base, count, 1) == 0; }

const char* ParportProcRoot() { return "/proc/sys/dev/parport"; }
const char* ParportDevicePrefix() { return "/dev/parport"; }

}  // namespace platform::native_os
