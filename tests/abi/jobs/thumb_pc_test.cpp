// A PC written through the register command with bit 0 set (a Thumb
// symbol's value) while the core is halted in Thumb state: the core ignores
// that bit, so the next run goes on at the halfword in Thumb state instead
// of entering the Thumb code as ARM code.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_session.h"
#include "platform/platform.h"

namespace jobs {
namespace {

constexpr std::uint32_t kEntry = 0x1000;
constexpr std::uint32_t kThumbLoop = 0x1008;
// ARM entry that switches to the Thumb loop at kThumbLoop, which counts r1.
const std::vector<std::uint8_t> kProgram = {
    0x01, 0x00, 0x8F, 0xE2,  // ADD r0, pc, #1: r0 = kThumbLoop + 1
    0x10, 0xFF, 0x2F, 0xE1,  // BX r0
    0x01, 0x31,              // loop: ADDS r1, #1
    0xFD, 0xE7,              //       B loop
};
constexpr std::uint32_t kModeMask = 0x1F;
constexpr std::uint32_t kUndefinedMode = 0x1B;

Result SetPc(std::uint32_t value) {
    return Command(JTAG_CMD_SET_REG).PutText(JTAG_SET_REG_NAME, "pc").Put(JTAG_SET_REG_VALUE, value).Send();
}

TEST(ThumbPc, BitZeroOfAPcWrittenInThumbStateIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    ASSERT_EQ(WriteMem(kEntry, kProgram.data(), static_cast<std::int32_t>(kProgram.size())).status, 0);
    ASSERT_EQ(SetPc(kEntry).status, 0);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    platform::SleepMs(1);
    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    ASSERT_NE(getDbgStatus(0) & JTAG_STATUS_THUMB, 0) << "halted in Thumb state";
    // Whatever mode the program runs in (the core ran off the end of the RAM
    // while the attach waited, so it is Abort), it stays there.
    const std::uint32_t mode = Board().Core().Cpsr() & kModeMask;
    ASSERT_NE(mode, kUndefinedMode);

    for (const std::uint32_t pc : {kThumbLoop | 1, (kThumbLoop + 2) | 1}) {
        SCOPED_TRACE(testing::Message() << "pc 0x" << std::hex << pc);
        ASSERT_EQ(SetPc(pc).status, 0);
        const std::uint32_t before = Board().Core().Reg(1);
        ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
        platform::SleepMs(1);
        EXPECT_TRUE(Board().Core().Thumb());
        EXPECT_EQ(Board().Core().Cpsr() & kModeMask, mode) << "no exception was taken";
        EXPECT_GE(Board().Core().Pc(), kThumbLoop);
        EXPECT_LE(Board().Core().Pc(), kThumbLoop + 2);
        EXPECT_GT(Board().Core().Reg(1), before) << "the loop counts on";
        const Result stop = Command(JTAG_CMD_STOP).Send();
        ASSERT_EQ(stop.status, 0);
        EXPECT_GE(static_cast<std::uint32_t>(stop.length), kThumbLoop);
        EXPECT_LE(static_cast<std::uint32_t>(stop.length), kThumbLoop + 2);
    }
}

}  // namespace
}  // namespace jobs
