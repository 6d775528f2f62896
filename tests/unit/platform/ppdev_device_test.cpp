// The real thing: the first parallel port this machine's kernel lists,
// through its ppdev device. Skipped, with the reason, where there is none
// or where this user may not use it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/native/native_os.h"
#include "platform/native/ppdev.h"
#include "platform/platform.h"

namespace {

namespace ppdev = platform::ppdev;

// The base address of the kernel's parportN, or 0.
unsigned long ListedBase(int n) {
    const std::string path =
        std::string(platform::native_os::ParportProcRoot()) + "/parport" + std::to_string(n) + "/base-addr";
    std::FILE* f = std::fopen(path.c_str(), "r");
    unsigned long base = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%lu", &base) != 1) base = 0;
        std::fclose(f);
    }
    return base;
}

TEST(PpdevDevice, TheDataRegisterReadsBackThroughTheDeviceAndTheClaimIsGivenBack) {
    int n = 0;
    unsigned long base = 0;
    for (; n < 8 && base == 0; ++n) base = ListedBase(n);
    --n;
    const std::string device = std::string(platform::native_os::ParportDevicePrefix()) + std::to_string(n);
    if (base == 0 || access(device.c_str(), F_OK) != 0)
        GTEST_SKIP() << "no parallel port with a ppdev device on this machine (nothing under "
                     << platform::native_os::ParportProcRoot() << " with a /dev/parportN)";
    const auto port = static_cast<std::uint16_t>(base);
    if (ppdev::FindParport(platform::native_os::ParportProcRoot(), port) != n)
        FAIL() << "the lookup does not find parport" << n << " at " << base;

    if (!platform::ArrangePortAccess(port)) {
        const char* name = "";
        const platform::PortAccessFault fault = platform::LastPortAccessFault(&name);
        if (fault == platform::PortAccessFault::DeviceDenied || fault == platform::PortAccessFault::DeviceBusy)
            GTEST_SKIP() << name << " exists but this user may not claim it now (fault " << static_cast<int>(fault)
                         << ")";
        FAIL() << "the port's device could not be used (fault " << static_cast<int>(fault) << ")";
    }
    // A PC parallel port's data register latches what is written and reads
    // it back in the forward direction, adapter or not.
    for (std::uint8_t v : {std::uint8_t{0x55}, std::uint8_t{0xAA}, std::uint8_t{0x00}}) {
        platform::PortOut(port, v);
        EXPECT_EQ(platform::PortIn(port), v);
    }
    ppdev::ReleaseAll();
    // Given back: another descriptor claims it at once (a held claim would
    // make this wait).
    const int fd = open(device.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ioctl(fd, PPCLAIM), 0);
    ioctl(fd, PPRELEASE);
    close(fd);
}

}  // namespace
