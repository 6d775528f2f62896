// What the native io half asks of the operating system, and nothing else:
// the parallel-port device files of Linux's ppdev driver, the raw port grant
// and the x86 port instructions. platform/native/os binds these to the real
// system; tests bind them to a recorder (platform/record/native_os) so the
// exact ioctl sequence of every cable operation can be checked without a
// port, and without root.
#pragma once

#include <cstdint>

namespace platform::native_os {

// Opens a device file for reading and writing (close-on-exec). Returns the
// descriptor, or the negated errno value.
int Open(const char* path);
void Close(int fd);
// One ioctl with a one-byte argument (ppdev's register ioctls) or none
// (claim, release, exclusive). Returns 0, or the negated errno value.
int Ioctl(int fd, unsigned long request, std::uint8_t* value);

// The per-process grant of raw access to count ports from base (Linux
// ioperm; needs CAP_SYS_RAWIO).
bool Ioperm(std::uint16_t base, unsigned count);
void Outb(std::uint16_t port, std::uint8_t value);
std::uint8_t Inb(std::uint16_t port);

// Where the kernel lists its parallel ports ("/proc/sys/dev/parport") and
// how their ppdev device files are named ("/dev/parport", then N).
const char* ParportProcRoot();
const char* ParportDevicePrefix();

}  // namespace platform::native_os
