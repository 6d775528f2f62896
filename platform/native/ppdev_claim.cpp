// Claiming a parallel port from the kernel's ppdev driver and moving bytes
// through it. A claim is kept for the life of the library: the claim is
// what keeps other drivers (the printer driver, another debugger) off the
// wires while the TAP state lives in them.
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/native/native_os.h"
#include "platform/native/ppdev.h"

namespace platform::ppdev {

namespace {

// Register offsets from the port's base.
constexpr unsigned kDataRegister = 0;
constexpr unsigned kStatusRegister = 1;
constexpr unsigned kControlRegister = 2;
constexpr std::uint8_t kUndrivenPort = 0xFF;  // what a failed read answers

// lpt.ini may move the three ports of the table between opens; every
// address claimed stays claimed, up to this many.
constexpr int kMaxDevices = 8;
constexpr unsigned kDeviceNameSize = 64;
constexpr char kPortFree[] = "none";  // devices/active of an unclaimed port

struct Device {
    std::uint16_t base;
    int fd;
    char name[kDeviceNameSize];
};

Device g_devices[kMaxDevices];
int g_deviceCount = 0;
bool g_releaseArranged = false;

const Device* Covering(std::uint16_t port) {
    for (int i = 0; i < g_deviceCount; ++i)
        if (static_cast<unsigned>(port - g_devices[i].base) < kPortRegisters) return &g_devices[i];
    return nullptr;
}

void CopyName(const char* from, char* to, unsigned size) {
    if (size == 0) return;
    std::snprintf(to, size, "%s", from);
}

Claim OpenFailure(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return Claim::Denied;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            // The kernel knows the port but ppdev is not loaded (no device
            // file, or no driver behind it).
            return Claim::NoDevice;
        case EBUSY: return Claim::Busy;
        default: return Claim::Failed;
    }
}

Claim ClaimFailure(int error) {
    // ENXIO: an exclusive holder lets no further driver register on the
    // port; EINTR: a signal cut the wait for a holder.
    return (error == ENXIO || error == EBUSY || error == EINTR) ? Claim::Busy : Claim::Failed;
}

// Exclusive first, so that no other driver touches the port while the TAP
// state lives in its wires. The kernel refuses an exclusive registration
// while other drivers (lp) are registered on the port (ENXIO); the port is
// then shared, and claimed only when nobody holds it: a shared claim would
// otherwise wait, without limit, for the holder to give the port back.
Claim ClaimDevice(const char* path, int parport, int* fdOut) {
    int fd = native_os::Open(path);
    if (fd < 0) return OpenFailure(-fd);
    const bool exclusive = native_os::Ioctl(fd, PPEXCL, nullptr) == 0;
    int result = native_os::Ioctl(fd, PPCLAIM, nullptr);
    if (result == -ENXIO && exclusive) {
        // PPEXCL cannot be taken back on a descriptor: a fresh one for the
        // shared claim.
        native_os::Close(fd);
        char holder[kDeviceNameSize];
        if (ActiveDevice(native_os::ParportProcRoot(), parport, holder, sizeof holder) &&
            std::strcmp(holder, kPortFree) != 0)
            return Claim::Busy;
        fd = native_os::Open(path);
        if (fd < 0) return OpenFailure(-fd);
        result = native_os::Ioctl(fd, PPCLAIM, nullptr);
    }
    if (result != 0) {
        native_os::Close(fd);
        return ClaimFailure(-result);
    }
    *fdOut = fd;
    return Claim::Claimed;
}

}  // namespace

Claim ClaimPort(std::uint16_t base, char* device, unsigned size) {
    if (size > 0) device[0] = '\0';
    for (int i = 0; i < g_deviceCount; ++i) {
        if (g_devices[i].base == base) {
            CopyName(g_devices[i].name, device, size);
            return Claim::Claimed;
        }
    }
    const int parport = FindParport(native_os::ParportProcRoot(), base);
    if (parport == kNoParport) return Claim::NoDevice;
    char path[kDeviceNameSize];
    std::snprintf(path, sizeof path, "%s%d", native_os::ParportDevicePrefix(), parport);
    CopyName(path, device, size);
    if (g_deviceCount == kMaxDevices) return Claim::Failed;

    int fd = -1;
    const Claim claim = ClaimDevice(path, parport, &fd);
    if (claim != Claim::Claimed) return claim;
    Device& d = g_devices[g_deviceCount++];
    d.base = base;
    d.fd = fd;
    CopyName(path, d.name, sizeof d.name);
    // Registered at the first claim, before the host's own exit steps (the
    // TAP parked at unload), so that it runs after them: exit handlers run
    // in reverse order of registration, at unload and at process exit.
    if (!g_releaseArranged) g_releaseArranged = std::atexit(&ReleaseAll) == 0;
    return Claim::Claimed;
}

bool AnyClaimed() { return g_deviceCount > 0; }

// ppdev moves the control register's four output lines (bits 0-3: all the
// adapter's command codes use) and keeps the direction and interrupt bits
// its own; a claim loads the driver's state for the device (control 0x0C,
// the data lines driven), so the data register drives TCK, TMS and TDI.
bool Out(std::uint16_t port, std::uint8_t value) {
    const Device* d = Covering(port);
    if (d == nullptr) return false;
    switch (port - d->base) {
        case kDataRegister: native_os::Ioctl(d->fd, PPWDATA, &value); break;
        case kControlRegister: native_os::Ioctl(d->fd, PPWCONTROL, &value); break;
        default: break;  // the status register takes no writes
    }
    return true;
}

bool In(std::uint16_t port, std::uint8_t* value) {
    const Device* d = Covering(port);
    if (d == nullptr) return false;
    unsigned long request = PPRDATA;
    if (port - d->base == kStatusRegister) request = PPRSTATUS;
    if (port - d->base == kControlRegister) request = PPRCONTROL;
    if (native_os::Ioctl(d->fd, request, value) != 0) *value = kUndrivenPort;
    return true;
}

void ReleaseAll() {
    for (int i = 0; i < g_deviceCount; ++i) {
        native_os::Ioctl(g_devices[i].fd, PPRELEASE, nullptr);
        native_os::Close(g_devices[i].fd);
    }
    g_deviceCount = 0;
}

}  // namespace platform::ppdev
