// gdb-multiarch loads a program through arm7jtag-gdbserver onto a board
// whose memory at the program's addresses is ROM (bus writes ignored). The
// bridge's memory map tells GDB which memory is ROM, so GDB's load fails
// there with or without the bridge's read-back; on RAM it loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gdb_bridge.h"

namespace {

namespace fs = std::filesystem;

const e2e::Env kRomAtZero = {{"ARM7SIM_INI", "/dev/null"},
                             {"ARM7SIM_RAM", "0x100000:0x100000"},
                             {"ARM7SIM_ROM", "0x0:0x80000,0xFFFFF000:0x1000"}};

struct Load {
    const char* name;
    std::vector<std::string> options;
    const e2e::Env* board;
    bool loads;
};

const e2e::Env kRam = e2e::SimBoard();

class GdbLoad : public testing::TestWithParam<Load> {};

TEST_P(GdbLoad, FailsWhereTheTargetDoesNotHoldWhatWasWritten) {
    const Load& l = GetParam();
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = e2egdb::StartBridge(server, l.options, &line, *l.board);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    const fs::path script = fs::path(testing::TempDir()) / (std::string("gdb_load_") + l.name + ".gdb");
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .body = R"(load
printf "LOADED\n"
detach
)",
                            .elf = std::string(A7_FIRMWARE_DIR) + "/regs_arm.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_EQ(all.find("LOADED") != std::string::npos, l.loads) << all;
    EXPECT_EQ(all.find("Load failed") != std::string::npos, !l.loads) << all;
}

INSTANTIATE_TEST_SUITE_P(Boards, GdbLoad,
                         testing::Values(Load{"rom", {}, &kRomAtZero, false},
                                         Load{"rom_unverified", {"--no-verify"}, &kRomAtZero, false},
                                         Load{"ram", {}, &kRam, true}),
                         [](const testing::TestParamInfo<Load>& i) { return std::string(i.param.name); });

}  // namespace
