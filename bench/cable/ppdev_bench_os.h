// The native half's system calls for the ppdev benchmark: every register
// ioctl is a real ioctl system call on a real descriptor. By default that is
// /dev/null, where the kernel enters and leaves ioctl without a driver's
// work: the claim is then granted without a driver, and reads answer as an
// adapter would (the data register reads back, the status shows the adapter
// ready). With A7_BENCH_PARPORT=/dev/parportN the port's device is used,
// claimed and answered for real.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ppdevbench {

struct Ioctl {
    unsigned long request;
    std::uint8_t value;
};

extern std::string g_procRoot;         // the fake /proc/sys/dev/parport
extern std::string g_devicePath;       // what an open of /dev/parportN opens
extern std::uint8_t g_status;          // what PPRSTATUS answers
extern std::vector<Ioctl>* g_capture;  // when set, every register ioctl is appended
extern std::uint64_t g_ioctls;         // register ioctls made
extern int g_fd;                       // the descriptor opened
extern bool g_realDevice;              // g_devicePath is a real ppdev device

}  // namespace ppdevbench
