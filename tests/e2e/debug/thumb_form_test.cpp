// The Thumb form of a software breakpoint on both byte orders: a Thumb
// instruction is the halfword at its own address, so the breakpoint fills
// that halfword with 0xBEBE and leaves the other instruction of the word
// alone; the library hands back the aligned word it read, and clearing puts
// that word back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_host.h"

namespace e2e {
namespace {

struct Case {
    const char* program;
    std::uint32_t offset;  // from stage_a (word-aligned): its first or second instruction
};

class ThumbFormTest : public testing::TestWithParam<Case> {};

TEST_P(ThumbFormTest, FillsOnlyTheInstructionsHalfword) {
    const Firmware fw = LoadFirmware(GetParam().program);
    ASSERT_NO_FATAL_FAILURE(Prepare(fw));
    ASSERT_TRUE(fw.IsThumb("stage_a"));
    ASSERT_EQ(Board().Config().big_endian, fw.elf.bigEndian);
    const std::uint32_t word = fw.Addr("stage_a");
    ASSERT_EQ(word, WordOf(word));
    const std::uint32_t at = word + GetParam().offset;

    SetHardware(fw.Addr("main"));
    ASSERT_TRUE(RunToHalt());
    ASSERT_NE(getDbgStatus(0) & JTAG_STATUS_THUMB, 0) << "halted in Thumb code";
    ClearHardware();

    const std::vector<std::uint8_t> before = Peek(word, 4);
    const Result set = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, at).Send();
    ASSERT_EQ(set.status, 0);
    ASSERT_EQ(set.length, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(set.area.begin(), set.area.begin() + 4), before) << "the aligned word read";

    const std::uint32_t half = at - word;  // 0 or 2: bytes of the instruction within its word
    std::vector<std::uint8_t> want = before;
    want[half] = kBreakByte;
    want[half + 1] = kBreakByte;
    EXPECT_EQ(Peek(word, 4), want) << "0xBEBE at the instruction, the other halfword kept";

    ASSERT_TRUE(RunToHalt());
    EXPECT_EQ(Pc(), at);
    EXPECT_NE(getDbgStatus(0) & JTAG_STATUS_THUMB, 0);
    EXPECT_NE(ReadRegs({"cpsr"})[0] & kCpsrThumb, 0u);
    EXPECT_EQ(ReadRegs({"r0"})[0], fw::StagesArg(0, 0, 0)) << "stopped in the first call";

    ClearSoftware(at, AreaWord(set, 0));
    EXPECT_EQ(Peek(word, 4), before);
    // The instruction beside the breakpoint ran as it was: the result holds.
    EXPECT_EQ(RunToEnd(2), (std::vector<std::uint32_t>{fw::StagesDigest(), fw::kStagesCalls}));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ThumbFormTest,
                         testing::Values(Case{"stages_thumb", 0}, Case{"stages_thumb", 2}, Case{"be_stages_thumb", 0},
                                         Case{"be_stages_thumb", 2}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.program) + "_at_" + std::to_string(info.param.offset);
                         });

}  // namespace
}  // namespace e2e
