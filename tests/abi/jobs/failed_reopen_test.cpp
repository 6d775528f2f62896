// A failed open of another port while attached: the old port is no longer
// selected, so the session it served is gone too. Every target command then
// fails with "status error" and nothing reaches the target, until an open
// and an attach succeed again.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_session.h"

namespace jobs {
namespace {

constexpr std::uint32_t kBase = 0x10000;
constexpr std::int32_t kSysDown = 0x200;

int Session() { return getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT; }

TEST(FailedReopen, TargetCommandsFailUntilTheNextOpenAndAttach) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> before = Peek(kBase, 64);

    // Nothing answers at LPT2 on this board.
    const Result open = Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt2").Send();
    EXPECT_EQ(open.status, 1);
    EXPECT_EQ(open.Text(), "emulator not found, please check power and hardware connection");
    EXPECT_EQ(Session(), kSysDown);

    std::vector<std::uint8_t> dest(64, 0xEE);
    const std::vector<std::uint8_t> source = Pattern(64, 3);
    struct Case {
        const char* what;
        Result result;
    };
    const Case refused[] = {
        {"read", ReadMem(kBase, dest.data(), 64)},
        {"write", WriteMem(kBase, source.data(), 64)},
        {"run", Command(JTAG_CMD_RUN).Send()},
        {"stop", Command(JTAG_CMD_STOP).Send()},
        {"set register", Command(JTAG_CMD_SET_REG).PutText(JTAG_SET_REG_NAME, "r0").Put(JTAG_SET_REG_VALUE, 1).Send()},
        {"software breakpoint", Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, kBase).Send()},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.result.status, 1) << c.what;
        EXPECT_EQ(c.result.Text(), "status error") << c.what;
    }
    EXPECT_EQ(dest, std::vector<std::uint8_t>(64, 0xEE)) << "nothing was read into the host's buffer";
    EXPECT_EQ(Peek(kBase, 64), before) << "nothing was written to the target";
    EXPECT_TRUE(Board().InDebug()) << "the core was not let run";
    EXPECT_EQ(Session(), kSysDown);

    // Back on LPT1 the target is reached again.
    ASSERT_EQ(Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt1").Send().status, 0);
    ASSERT_EQ(Command(JTAG_CMD_ATTACH).Put(JTAG_ATTACH_BYTE_ORDER, 0).Send().status, 0);
    EXPECT_EQ(WriteMem(kBase, source.data(), 64).status, 0);
    EXPECT_EQ(Peek(kBase, 64), source);
}

// An open refused before any port is touched (an unknown name) leaves the
// session as it was.
TEST(FailedReopen, UnknownPortNameKeepsTheSession) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    EXPECT_EQ(Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt9").Send().status, 1);
    EXPECT_EQ(Session(), 0x300);
    const std::vector<std::uint8_t> source = Pattern(64, 5);
    EXPECT_EQ(WriteMem(kBase, source.data(), 64).status, 0);
    EXPECT_EQ(Peek(kBase, 64), source);
}

}  // namespace
}  // namespace jobs
