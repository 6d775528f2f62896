// Which bind addresses the servers warn about: everything that another
// machine may reach, i.e. all but 127.0.0.0/8.
#include <gtest/gtest.h>

#include "tools/common/tcp.h"

namespace {

TEST(LoopbackAddress, OnlyTheLoopbackNetIsQuiet) {
    const struct {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.0.0.2", true},
        {"127.255.255.254", true},
        {"0.0.0.0", false},
        {"10.0.0.1", false},
        {"192.168.1.1", false},
        {"128.0.0.1", false},
        {"126.255.255.255", false},
        {"localhost", false},
        {"127.0.0.1x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tools::IsLoopbackAddress(c.address), c.loopback) << c.address;
}

}  // namespace
