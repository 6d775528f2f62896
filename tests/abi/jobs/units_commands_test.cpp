// The watchpoint-unit commands through the exports on a simulated session:
// the refusals both ways with their listed answer, a watchpoint stop and
// its reason, and the block mask the lease reports.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_session.h"
#include "platform/platform.h"

namespace jobs {
namespace {

constexpr const char* kBusy = "the watchpoint unit is in use";
constexpr std::uint32_t kCode = 0x2000, kData = 0x3000;
// A byte store of 7 at kData + 2, then a spin.
const std::vector<std::uint8_t> kProgram = {
    0x03, 0x1A, 0xA0, 0xE3,  // MOV r1, #0x3000
    0x07, 0x00, 0xA0, 0xE3,  // MOV r0, #7
    0x02, 0x00, 0xC1, 0xE5,  // STRB r0, [r1, #2]
    0xFE, 0xFF, 0xFF, 0xEA,  // B .
};

Result Watch(std::int32_t unit, std::uint32_t address, std::int32_t length, std::int32_t kind) {
    return Command(JTAG_CMD_WATCH_SET)
        .Put(JTAG_WATCH_UNIT, unit)
        .Put(JTAG_WATCH_ADDRESS, static_cast<std::int32_t>(address))
        .Put(JTAG_WATCH_LENGTH, length)
        .Put(JTAG_WATCH_KIND, kind)
        .Send();
}

TEST(UnitCommands, RefusalsBothWaysAndAWatchpointStop) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    ASSERT_EQ(WriteMem(kCode, kProgram.data(), static_cast<std::int32_t>(kProgram.size())).status, 0);
    ASSERT_EQ(Command(JTAG_CMD_SET_REG).PutText(JTAG_SET_REG_NAME, "pc").Put(JTAG_SET_REG_VALUE, kCode).Send().status,
              0);

    // Unit 1 leased as a breakpoint: command 50 is refused with the listed answer.
    Result r = Command(JTAG_CMD_UNIT_BREAK).Put(JTAG_UNIT_BREAK_ADDRESS, 0x4000).Send();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, JTAG_CMD_UNIT_BREAK);
    r = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, kCode + 12).Send();
    EXPECT_EQ(r.status, JTAG_RESULT_FAILED);
    EXPECT_EQ(r.Text(), kBusy);
    ASSERT_EQ(Command(JTAG_CMD_UNIT_CLEAR).Put(JTAG_UNIT_CLEAR_UNIT, 1).Send().status, 0);
    // A hardware breakpoint holds unit 0: a watchpoint there is refused.
    ASSERT_EQ(Command(JTAG_CMD_HW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x4000).Send().status, 0);
    r = Watch(0, kData, 4, JTAG_WATCH_WRITE);
    EXPECT_EQ(r.status, JTAG_RESULT_FAILED);
    EXPECT_EQ(r.Text(), kBusy);

    // Three bytes from kData + 1 lie in the aligned block of 4 at kData.
    r = Watch(1, kData + 1, 3, JTAG_WATCH_WRITE);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.length, 3) << "the block's address mask";
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    EXPECT_EQ(Command(JTAG_CMD_STOP_REASON).Send().length, JTAG_STOP_NONE);
    platform::SleepMs(2);
    ASSERT_NE(getDbgStatus(0) & JTAG_STATUS_DBGACK, 0) << "stopped by itself";
    r = Command(JTAG_CMD_STOP).Send();
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(r.length), kCode + 12) << "right after the store";
    EXPECT_EQ(Command(JTAG_CMD_STOP_REASON).Send().length, JTAG_STOP_WATCHPOINT);
    EXPECT_EQ(Board().Mem().Word(kData) >> 16 & 0xFF, 7u) << "the store completed";
}

}  // namespace
}  // namespace jobs
