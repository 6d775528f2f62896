// gdb-multiarch runs newlib's rdimon program through arm7jtag-gdbserver
// --semihosting (or "monitor arm semihosting enable"): the program's printf
// shows in GDB's console, its file is written and read back in GDB's
// current folder through the File-I/O protocol, and GDB sees the program
// exit with its status.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "firmware/known_values.h"
#include "tests/common/fresh_folder.h"
#include "tests/common/hello_program.h"
#include "tests/common/read_text.h"
#include "gdb_bridge.h"
#include "process.h"
#include "sim_env.h"

namespace {

namespace fs = std::filesystem;

using e2egdb::StartBridge;

// Folder of the ELF images, set by the build. GDB gets them by this path, so the scripts can
// change folder freely.
const std::string kFirmware = A7_FIRMWARE_DIR;

struct ServedRun {
    const char* program;
    // Decides three things in the test: the server's options, an extra line in the GDB script, and
    // one more check on the output.
    bool byMonitor;  // enabled by the monitor command instead of --semihosting
};

class GdbSemihosting : public testing::TestWithParam<ServedRun> {};

TEST_P(GdbSemihosting, PrintfFilesAndTheExitStatusGoThroughGdb) {
    const ServedRun& run = GetParam();
    const fs::path folder = testsupport::FreshFolder(std::string("gdb_semihost_") + run.program);

    e2e::BackgroundProcess server;
    std::vector<std::string> options;
    if (!run.byMonitor) options.push_back("--semihosting");
    std::string line;
    const std::string port = StartBridge(server, options, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();

    fs::path script = folder / "run.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] = e2egdb::RunGdbWith(
        server, port,
        {.path = script.string(),
         .setup = "cd " + folder.string() + "\n",
         .body = std::string(run.byMonitor ? "monitor arm semihosting enable\n" : "") + "load\ncontinue\n",
         .elf = kFirmware + "/" + run.program + ".elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_NE(all.find("exited with code 07"), std::string::npos) << all << server.ErrorOutput();
    EXPECT_EQ(testsupport::hello::LinesInOrder(all), testsupport::hello::kLines) << all;
    if (run.byMonitor) {
        EXPECT_NE(all.find("semihosting is enabled"), std::string::npos) << all;
    }
    EXPECT_EQ(testsupport::ReadText(folder / testsupport::hello::kFileName), testsupport::hello::kFileText);
}

INSTANTIATE_TEST_SUITE_P(Programs, GdbSemihosting,
                         testing::Values(ServedRun{"semihost_hello", false}, ServedRun{"semihost_hello_thumb", true},
                                         ServedRun{"semihost_hello_plain", false}),
                         [](const testing::TestParamInfo<ServedRun>& i) {
                             return std::string(i.param.program) + (i.param.byMonitor ? "_monitor" : "_option");
                         });

// The board's library named by path is a board the bridge knows only by
// its description: SYS_HEAPINFO takes the RAM from --board, so the plain
// program's start-up reaches main.
TEST(GdbSemihostingBoard, ThePlainProgramTakesItsStackFromTheBoardDescription) {
    const fs::path folder = testsupport::FreshFolder("gdb_semihost_board");
    const std::string board = (folder / "board.ini").string();
    std::ofstream(board) << "ram=0:0x100000\nflash=am29lv160db@0x01000000\n";
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(
        server,
        {"--library", (fs::path(e2egdb::kServer).parent_path() / "libarm7jtag-sim.so").string(), "--board", board,
         "--semihosting"},
        &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    const fs::path script = folder / "run.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .setup = "cd " + folder.string() + "\n",
                            .body = R"(load
continue
)",
                            .elf = kFirmware + "/semihost_hello_plain.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_NE(all.find("hello from the target, 20 + 22 = 42"), std::string::npos) << all << server.ErrorOutput();
    EXPECT_NE(all.find("exited with code 07"), std::string::npos) << all;
    EXPECT_EQ(server.ErrorOutput().find("no RAM is known"), std::string::npos) << server.ErrorOutput();
}

// stepi over the startup's first semihosting SWI (SYS_HEAPINFO, after two
// instructions at the entry) performs the call and stops right after the
// SWI, with the call's result in r0; the program then runs to its end.
TEST(GdbSemihostingStep, AStepOverTheSwiPerformsTheCallAndStopsAfterIt) {
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {"--semihosting"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    const fs::path folder = testsupport::FreshFolder("gdb_semihost_step");
    fs::path script = folder / "step.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .setup = "cd " + folder.string() + "\n",
                            .body = R"(load
printf "ENTRY pc=%#x\n", $pc
stepi
stepi
stepi
printf "STEP pc=%#x r0=%#x\n", $pc, $r0
continue
)",
                            .elf = kFirmware + "/semihost_hello.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    std::smatch entry;
    ASSERT_TRUE(std::regex_search(all, entry, std::regex("ENTRY pc=0x([0-9a-f]+)"))) << all;
    const std::uint32_t pc = static_cast<std::uint32_t>(std::stoul(entry[1].str(), nullptr, 16));
    char expected[64];
    // r0 held 22 (SYS_HEAPINFO) at the SWI; the call's result is 0.
    std::snprintf(expected, sizeof expected, "STEP pc=%#x r0=0\n", pc + 12);
    EXPECT_NE(all.find(expected), std::string::npos) << all;
    EXPECT_NE(all.find("exited with code 07"), std::string::npos) << all;
}

// A DCC printer's lines reach GDB's console as 'O' packets while it runs.
TEST(GdbComms, TheTargetsCommsOutputShowsInGdbsConsole) {
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {"--dcc", "debugmsgs"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    fs::path script = fs::path(testing::TempDir()) / "gdb_comms.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .body = R"(load
hbreak *0x20
continue
printf "END pc=%#x\n", $pc
detach
)",
                            .elf = kFirmware + "/dcc_print_msgs.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    const std::string lines = std::string(FW_DCC_LINE0) + "\n" + FW_DCC_LINE1 + "\n" + FW_DCC_LINE2 + "\n";
    EXPECT_NE(all.find(lines), std::string::npos) << all << server.ErrorOutput();
    EXPECT_NE(all.find("END pc=0x20"), std::string::npos) << all;
}

}  // namespace
