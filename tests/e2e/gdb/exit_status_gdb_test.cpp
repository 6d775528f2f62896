// gdb-multiarch runs newlib's rdimon program semihost_exit through
// arm7jtag-gdbserver --semihosting with the exit status GDB puts into the
// program's exit_status: GDB reports the exit code the W packet carries,
// the 8 bits a process exit keeps, and never "exited normally" for a
// status that is not 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "gdb_bridge.h"

namespace {

namespace fs = std::filesystem;

struct Exit {
    const char* status;
    const char* gdbSays;
};

class GdbProgramExit : public testing::TestWithParam<Exit> {};

TEST_P(GdbProgramExit, ReachesGdbAsTheExitCode) {
    const Exit& e = GetParam();
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = e2egdb::StartBridge(server, {"--semihosting"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    const fs::path script = fs::path(testing::TempDir()) / (std::string("gdb_exit_") + e.status + ".gdb");
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .body = std::string("load\nset var exit_status = ") + e.status + "\ncontinue\n",
                            .elf = std::string(A7_FIRMWARE_DIR) + "/semihost_exit.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_NE(all.find(e.gdbSays), std::string::npos) << all << server.ErrorOutput();
}

// GDB prints the code in octal.
INSTANTIATE_TEST_SUITE_P(Statuses, GdbProgramExit,
                         testing::Values(Exit{"0", "exited normally"}, Exit{"256", "exited with code 01]"},
                                         Exit{"263", "exited with code 07]"}),
                         [](const testing::TestParamInfo<Exit>& i) { return std::string("status_") + i.param.status; });

}  // namespace
