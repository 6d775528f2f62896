// GDB's software breakpoint in memory that keeps the pattern out and that
// the bridge's memory map does not call ROM (here a read-only region of the
// library's memory map): the bridge answers the Z0 packet with an error, so
// GDB reports that it cannot insert the breakpoint instead of running past
// it. (Memory the board calls ROM gets GDB's hardware breakpoints by itself.)
#include <gtest/gtest.h>

#include <fstream>

#include "gdb_bridge.h"
#include "process.h"
#include "sim_env.h"

namespace {

using e2egdb::StartBridge;

const std::string kFirmware = A7_FIRMWARE_DIR;

TEST(GdbRomBreak, InsertingASoftwareBreakpointInRomFailsInGdb) {
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {}, &line, e2e::SimBoard());
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();

    const std::string script = testing::TempDir() + "gdb_rom_break.gdb";
    // GDB inserts its breakpoints when the core resumes: the step does, and
    // GDB's batch mode ends the script at the failure.
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script,
                            .body = R"(load
monitor map add 0x200000 0x1000 ro
break *0x200000
stepi
printf "STEPPED\n"
)",
                            .elf = kFirmware + "/call_loop_arm.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_NE(all.find("Cannot insert breakpoint 1.\nCannot access memory at address 0x200000"), std::string::npos)
        << all;
    EXPECT_EQ(all.find("STEPPED"), std::string::npos) << "the step ran with the breakpoint missing\n" << all;
}

}  // namespace
