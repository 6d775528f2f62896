// The open through the real port binding of Linux, in a child that has no
// right to raw port access: the grant is refused and the open answers -21
// before any port is touched (a touch would kill the child).
#include <gtest/gtest.h>

#include <sys/io.h>
#include <unistd.h>

#include <cstdlib>

#include "cable/state.h"

namespace {

constexpr uid_t kNobody = 65534;

void DropPortRights() {
    // root holds CAP_SYS_RAWIO; another user holds none.
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) std::_Exit(2);
    if (ioperm(0x378, 3, 1) == 0) std::_Exit(3);  // still allowed: no test possible
}

TEST(NativeOpen, WithoutPortRightsEveryOpenAnswersMinus21) {
    EXPECT_EXIT(
        {
            DropPortRights();
            cable::CableResetForTest();
            const int first = cable::LptOpen(0);
            const bool stillUnarranged = !cable::g_portAccessReady;
            const int second = cable::OpenInterface(1, 2, 0x7F);
            std::_Exit(first == -21 && second == -21 && stillUnarranged && cable::g_lptIndex == -1 &&
                               cable::g_transport == -1
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
