/*
 * Implements the native port calls on top of the ppdevbench globals, which steer and record them
 * without a lock. Open ignores the path it is given and opens g_devicePath. Ioctl then counts each
 * register request, issues it and, unless g_realDevice is set, overrides the result from g_data
 * and g_status.
 */
#include "ppdev_bench_os.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/native/native_os.h"

namespace ppdevbench {
std::string g_procRoot;
std::string g_devicePath = "/dev/null";
std::uint8_t g_status = 0xFF;
std::vector<Ioctl>* g_capture = nullptr;
std::uint64_t g_ioctls = 0;
int g_fd = -1;
bool g_realDevice = false;
std::uint8_t g_data = 0xFF;
}  // namespace ppdevbench

namespace platform::native_os {

using namespace ppdevbench;

int Open(const char*) {
    const int fd = ::open(g_devicePath.c_str(), O_RDWR | O_CLOEXEC);
    // A failed open leaves the earlier descriptor here.
    if (fd >= 0) g_fd = fd;
    return fd >= 0 ? fd : -errno;
}

void Close(int fd) { ::close(fd); }

int Ioctl(int fd, unsigned long request, std::uint8_t* value) {
    if (request == PPEXCL || request == PPCLAIM || request == PPRELEASE) {
        if (!g_realDevice) return 0;
        return ::ioctl(fd, request, value) == 0 ? 0 : -errno;
    }
    ++g_ioctls;
    // Recorded before the call, so a read request logs the caller's old buffer content, not the
    // answer; null logs 0.
    if (g_capture) g_capture->push_back({request, value != nullptr ? *value : std::uint8_t{0}});
    ::ioctl(fd, request, value);  // ENOTTY on /dev/null: the system call's own cost
    if (g_realDevice) return 0;   // a real port answers for itself
    if (request == PPWDATA) g_data = *value;
    if (request == PPRDATA) *value = g_data;
    if (request == PPRSTATUS) *value = g_status;
    return 0;
}

bool Ioperm(std::uint16_t, unsigned) { return false; }
void Outb(std::uint16_t, std::uint8_t) {}
std::uint8_t Inb(std::uint16_t) { return 0xFF; }

const char* ParportProcRoot() { return g_procRoot.c_str(); }
const char* ParportDevicePrefix() { return "/dev/parport"; }

}  // namespace platform::native_os
