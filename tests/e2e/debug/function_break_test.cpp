// A host's first debugging session: download a program with verification,
// put the hardware breakpoint on a function, run, wait for DBGACK and find
// the core at the function with the caller's arguments in r0-r3.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_host.h"

namespace e2e {
namespace {

struct CallLoop {
    const char* program;
    bool thumbCallee;  // add4 is Thumb code
};

class FunctionBreakTest : public testing::TestWithParam<CallLoop> {};

const std::vector<std::string> kArgsPcCpsr = {"r0", "r1", "r2", "r3", "pc", "cpsr"};
constexpr std::size_t kPcWord = 4, kCpsrWord = 5;
constexpr std::size_t kUsrPcWord = 15, kUsrCpsrWord = 16, kUsrWords = 17;
constexpr std::uint32_t kSessionStopped = 0x400;

TEST_P(FunctionBreakTest, StopsAtTheFunctionWithTheCallersArguments) {
    const Firmware fw = LoadFirmware(GetParam().program);
    ASSERT_NO_FATAL_FAILURE(Prepare(fw));
    const std::uint32_t add4 = fw.Addr("add4");
    ASSERT_EQ(fw.IsThumb("add4"), GetParam().thumbCallee);

    if (GetParam().thumbCallee) {
        // The symbol of Thumb code carries bit 0; a breakpoint address must not.
        const Result odd = Command(JTAG_CMD_HW_BREAK).Put(JTAG_BREAK_ADDRESS, fw.RawSymbol("add4")).Send();
        EXPECT_EQ(odd.status, 1);
        EXPECT_EQ(odd.Text(), "invalid parameters are used");
        EXPECT_NE(Board().Ice().Watchpoint(0).address, fw.RawSymbol("add4"));
    }
    SetHardware(add4);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, add4);

    // Every call of add4 stops the core there; go through the first three.
    for (std::uint32_t call = 0; call < 3; ++call) {
        SCOPED_TRACE(testing::Message() << fw.name << " call " << call);
        ASSERT_TRUE(RunToHalt());
        const int status = getDbgStatus(0);
        EXPECT_EQ(status >> JTAG_STATUS_SESSION_SHIFT, static_cast<int>(kSessionStopped));
        EXPECT_NE(status & JTAG_STATUS_DBGACK, 0);
        EXPECT_EQ((status & JTAG_STATUS_THUMB) != 0, GetParam().thumbCallee);

        const std::vector<std::uint32_t> list = ReadRegs(kArgsPcCpsr);
        ASSERT_EQ(list.size(), kArgsPcCpsr.size());
        const std::vector<std::uint32_t> args = {call, 2 * call, fw::kCallLoopC, fw::kCallLoopD};
        EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.begin() + 4), args);
        EXPECT_EQ(list[kPcWord], add4);
        EXPECT_EQ((list[kCpsrWord] & kCpsrThumb) != 0, GetParam().thumbCallee);
        // The core itself holds the arguments (r0 went through the switch to
        // ARM state and back).
        for (unsigned n = 0; n < 4; ++n) EXPECT_EQ(Board().Core().Reg(n), args[n]) << "r" << n;

        const std::vector<std::uint32_t> usr = ReadBank("usr");
        ASSERT_EQ(usr.size(), kUsrWords);
        EXPECT_EQ(std::vector<std::uint32_t>(usr.begin(), usr.begin() + 4), args);
        EXPECT_EQ(usr[kUsrPcWord], add4);
        EXPECT_EQ(usr[kUsrCpsrWord], list[kCpsrWord]);
        EXPECT_EQ(usr[14], Board().Core().Reg(14)) << "the return address";

        // Leave add4 past its first instruction, so the next run does not
        // stop at once: the hardware unit moves to the return address.
        if (call + 1 < 3) {
            SetHardware(usr[14] & ~kThumbSymbolBit);
            ASSERT_TRUE(RunToHalt());
            EXPECT_EQ(Pc(), usr[14] & ~kThumbSymbolBit);
            EXPECT_EQ(ReadRegs({"r0"})[0], call + 2 * call + fw::kCallLoopC + fw::kCallLoopD) << "add4 returned";
            SetHardware(add4);
        }
    }
    ClearHardware();
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, 0xFFFFFFFFu);
    EXPECT_EQ(RunToEnd(3), (std::vector<std::uint32_t>{fw::kCallLoopSum, fw::kCallLoopCount, fw::kCallLoopLast}));
}

// A host that plants its breakpoints right after the download, with the
// core halted in ARM code, on a Thumb function: the ARM form fills the
// whole word, and the Thumb fetch of the function's first halfword still
// meets the pattern.
TEST(InterworkBreakTest, ArmFormBreakpointStopsThumbCode) {
    const Firmware fw = LoadFirmware("call_loop_interwork");
    ASSERT_NO_FATAL_FAILURE(Prepare(fw));
    const std::uint32_t add4 = fw.Addr("add4");
    ASSERT_TRUE(fw.IsThumb("add4"));
    ASSERT_EQ(getDbgStatus(0) & JTAG_STATUS_THUMB, 0) << "halted in ARM state after the download";
    const std::vector<std::uint8_t> before = Peek(WordOf(add4), 4);
    const std::uint32_t replaced = SetSoftware(add4);
    EXPECT_EQ(WordBytes(replaced), before);
    EXPECT_EQ(Peek(WordOf(add4), 4), std::vector<std::uint8_t>(4, kBreakByte));

    ASSERT_TRUE(RunToHalt());
    EXPECT_NE(getDbgStatus(0) & JTAG_STATUS_THUMB, 0);
    const std::vector<std::uint32_t> list = ReadRegs(kArgsPcCpsr);
    ASSERT_EQ(list.size(), kArgsPcCpsr.size());
    EXPECT_EQ(std::vector<std::uint32_t>(list.begin(), list.begin() + 4),
              (std::vector<std::uint32_t>{0, 0, fw::kCallLoopC, fw::kCallLoopD}));
    EXPECT_EQ(list[kPcWord], add4);

    ClearSoftware(add4, replaced);
    EXPECT_EQ(Peek(WordOf(add4), 4), before);
    EXPECT_EQ(RunToEnd(3), (std::vector<std::uint32_t>{fw::kCallLoopSum, fw::kCallLoopCount, fw::kCallLoopLast}));
}

INSTANTIATE_TEST_SUITE_P(Programs, FunctionBreakTest,
                         testing::Values(CallLoop{"call_loop_arm", false}, CallLoop{"call_loop_thumb", true},
                                         CallLoop{"call_loop_interwork", true}),
                         [](const testing::TestParamInfo<CallLoop>& info) { return std::string(info.param.program); });

}  // namespace
}  // namespace e2e
