// gdb-multiarch drives arm7jtag-gdbserver on the simulated target: load,
// a software breakpoint on a function, continue, registers, memory, stepi,
// finish, and a hardware breakpoint at the end of the program, in ARM and
// in Thumb code.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "firmware/known_values.h"
#include "gdb_bridge.h"
#include "process.h"
#include "sim_env.h"

namespace {

using e2egdb::Hex;
using e2egdb::StartBridge;

const std::string kFirmware = A7_FIRMWARE_DIR;

struct Program {
    const char* name;
    std::uint32_t add4;
    std::uint32_t insnBytes;  // 4 ARM, 2 Thumb
    bool thumb;
};

class GdbSession : public testing::TestWithParam<Program> {};

TEST_P(GdbSession, BreakStepFinishAndRunToTheEnd) {
    const Program& p = GetParam();
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();

    std::string script = testing::TempDir() + "gdb_" + p.name + ".gdb";
    std::string elf = kFirmware + "/" + p.name + ".elf";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script,
                            .body = R"(load
compare-sections
break add4
continue
info registers
x/8wx 0x20
stepi
stepi
stepi
printf "STEP pc=%#x r0=%#x\n", $pc, $r0
finish
delete
hbreak done
continue
printf "END pc=%#x\n", $pc
x/3wx 0xf0000
detach
)",
                            .elf = elf});
    const std::string& out = gdb.out;
    ASSERT_FALSE(gdb.timedOut) << out << gdb.err;
    EXPECT_EQ(gdb.exitCode, 0) << out << gdb.err;

    // compare-sections: the target's CRC of the loaded code equals GDB's.
    EXPECT_TRUE(std::regex_search(out, std::regex("Section \\.text, range 0x0 -- 0x[0-9a-f]+: matched"))) << out;

    char expect[64];
    std::snprintf(expect, sizeof expect, "Breakpoint 1, (0x%08x in )?add4", p.add4);
    EXPECT_TRUE(std::regex_search(out, std::regex(expect))) << out << gdb.err;
    // The first call: add4(0, 0, C, D).
    EXPECT_EQ(Hex(out, "\\nr0\\s+0x([0-9a-f]+)"), 0u);
    EXPECT_EQ(Hex(out, "\\nr1\\s+0x([0-9a-f]+)"), 0u);
    EXPECT_EQ(Hex(out, "\\nr2\\s+0x([0-9a-f]+)"), fw::kCallLoopC);
    EXPECT_EQ(Hex(out, "\\nr3\\s+0x([0-9a-f]+)"), fw::kCallLoopD);
    EXPECT_EQ(Hex(out, "\\npc\\s+0x([0-9a-f]+)"), p.add4);
    EXPECT_EQ((Hex(out, "\\ncpsr\\s+0x([0-9a-f]+)") & FW_PSR_T) != 0, p.thumb);
    // x/8wx 0x20: the end marker is a branch to itself.
    EXPECT_EQ(Hex(out, "0x20 <done>:\\s+0x([0-9a-f]+)"), 0xEAFFFFFEu);
    // Three additions stepped: r0 holds the sum, the PC the return.
    EXPECT_EQ(Hex(out, "STEP pc=0x([0-9a-f]+)"), p.add4 + 3 * p.insnBytes);
    EXPECT_EQ(Hex(out, "STEP pc=0x[0-9a-f]+ r0=0x([0-9a-f]+)"), fw::kCallLoopC + fw::kCallLoopD);
    // finish: back in main, with add4's value.
    EXPECT_TRUE(std::regex_search(out, std::regex("\\n(0x[0-9a-f]+ in )?main \\(\\)"))) << out;
    EXPECT_NE(out.find("Value returned is $1 = " + std::to_string(fw::kCallLoopC + fw::kCallLoopD)), std::string::npos)
        << out;
    EXPECT_EQ(Hex(out, "END pc=0x([0-9a-f]+)"), fw::kDoneAddr);
    EXPECT_EQ(Hex(out, "0xf0000(?: <result>)?:\\s+0x([0-9a-f]+)"), fw::kCallLoopSum);
    EXPECT_EQ(Hex(out, "0xf0000(?: <result>)?:\\s+0x[0-9a-f]+\\s+0x([0-9a-f]+)"), fw::kCallLoopCount);
    EXPECT_EQ(Hex(out, "0xf0000(?: <result>)?:\\s+0x[0-9a-f]+\\s+0x[0-9a-f]+\\s+0x([0-9a-f]+)"), fw::kCallLoopLast);

    EXPECT_FALSE(serverTimedOut) << "the server did not end after GDB detached";
    EXPECT_EQ(serverExit, 0) << server.ErrorOutput();
}

// gdb-multiarch as Debian sets it up (default OS ABI, no "set osabi"): a
// breakpoint on a Thumb BL pair is asked for as kind 3, and "kill" must let
// a script go on.
TEST(GdbDefaults, BreakOnAThumbBlPairThenKill) {
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {"--verbose"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    constexpr std::uint32_t kBlInMain = 0x11C;  // bl add4, the first call of main
    std::string script = testing::TempDir() + "gdb_defaults.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script,
                            .body = "load\n"
                                    "break *" +
                                    std::to_string(kBlInMain) +
                                    "\n"
                                    "continue\n"
                                    "printf \"BL pc=%#x r4=%#x\\n\", $pc, $r4\n"
                                    "kill\n"
                                    "echo AFTER-KILL\\n\n",
                            .elf = kFirmware + "/call_loop_thumb.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_EQ(gdb.exitCode, 0) << gdb.out << gdb.err;
    EXPECT_NE(server.ErrorOutput().find("-> Z0,11c,3"), std::string::npos) << "GDB asked another kind";
    // The core stopped on the BL of the first call (r4 counts the calls).
    EXPECT_EQ(Hex(gdb.out, "BL pc=0x([0-9a-f]+)"), kBlInMain) << gdb.out << gdb.err;
    EXPECT_EQ(Hex(gdb.out, "BL pc=0x[0-9a-f]+ r4=(?:0x)?([0-9a-f]+)"), 0u);
    EXPECT_NE(gdb.out.find("AFTER-KILL"), std::string::npos) << gdb.out << gdb.err;
    EXPECT_EQ(gdb.err.find("Remote connection closed"), std::string::npos) << gdb.err;
    EXPECT_FALSE(serverTimedOut);
    EXPECT_EQ(serverExit, 0) << server.ErrorOutput();
    EXPECT_NE(server.Output().find("GDB killed the session"), std::string::npos) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(Programs, GdbSession,
                         testing::Values(Program{"call_loop_arm", 0x104, 4, false},
                                         Program{"call_loop_thumb", 0x104, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
