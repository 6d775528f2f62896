// Newlib programs built the plain way (GCC's --specs=rdimon.specs, no stack symbol
// of their own) under arm7jtag --semihosting on the simulated target: the
// start-up takes its stack from SYS_HEAPINFO and reaches main, and the run
// matches qemu-arm running the same file; a program that keeps the tool
// busy with calls back to back, or waits in SYS_READC on an open pipe, is
// ended by Ctrl-C and by wait --timeout.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "tests/common/fresh_folder.h"
#include "tests/common/hello_program.h"
#include "tests/common/read_text.h"
#include "process.h"
#include "sim_env.h"

namespace {

namespace fs = std::filesystem;

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr int kTimeoutMs = 120000;
constexpr int kExitFailed = 1;
constexpr int kExitInterrupted = 130;
namespace hello = testsupport::hello;

std::string Fw(const std::string& name) { return kFirmware + "/" + name + ".elf"; }

fs::path Folder(const std::string& name) { return testsupport::FreshFolder("semihost_newlib_" + name); }

// The program's own lines in order, its status and its file.
void ExpectHello(const e2e::ProcessResult& r, const fs::path& root, const char* who) {
    EXPECT_EQ(r.exitCode, hello::kExitStatus) << who << "\n" << r.out << r.err;
    EXPECT_EQ(hello::LinesInOrder(r.out), hello::kLines) << who << "\n" << r.out << r.err;
    EXPECT_EQ(testsupport::ReadText(root / hello::kFileName), hello::kFileText) << who;
}

TEST(PlainNewlibProgram, ReachesMainAndRunsAsUnderQemu) {
    const fs::path root = Folder("cli");
    e2e::ProcessResult r = e2e::RunProcess({kCli, "--sim", "--no-progress", "--semihosting", "--semihosting-root",
                                            root.string(), "attach", "download", Fw("semihost_hello_plain"), "run",
                                            "wait", "--timeout", "60000"},
                                           e2e::SimBoard(), kTimeoutMs);
    ExpectHello(r, root, "arm7jtag");
    EXPECT_EQ(r.err.find("must link its own stack"), std::string::npos) << r.err;
#ifdef A7_QEMU_ARM
    const fs::path qemuRoot = Folder("qemu");
    e2e::ProcessResult q = e2e::RunProcess(
        {"sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", qemuRoot.string(), A7_QEMU_ARM, Fw("semihost_hello_plain")},
        {}, kTimeoutMs);
    ExpectHello(q, qemuRoot, "qemu-arm");
#endif
}

// The board's library named by path is a board the tool knows nothing of
// (no --semihosting-memory): the program gets zeros and the tool says why,
// once; the start-up cannot reach main and the run ends at its timeout.
TEST(PlainNewlibProgram, WithoutKnownRamTheToolSaysTheProgramMustLinkItsStack) {
    e2e::ProcessResult r = e2e::RunProcess(
        {kCli, "--library", fs::path(kCli).parent_path() / "libarm7jtag-sim.so", "--no-progress", "--semihosting",
         "attach", "download", Fw("semihost_hello_plain"), "run", "wait", "--timeout", "2000"},
        e2e::SimBoard(), kTimeoutMs);
    const std::string said = "semihosting: SYS_HEAPINFO: no RAM is known for the program";
    const std::size_t at = r.err.find(said);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said more than once:\n" << r.err;
    EXPECT_EQ(r.out.find("hello from the target"), std::string::npos) << r.out;
    // With the RAM named, the same program runs.
    const fs::path root = Folder("named_ram");
    r = e2e::RunProcess({kCli, "--library", fs::path(kCli).parent_path() / "libarm7jtag-sim.so", "--no-progress",
                         "--semihosting", "--semihosting-memory", "0:0x100000", "--semihosting-root", root.string(),
                         "attach", "download", Fw("semihost_hello_plain"), "run", "wait", "--timeout", "60000"},
                        e2e::SimBoard(), kTimeoutMs);
    ExpectHello(r, root, "arm7jtag --semihosting-memory");
    // A board description names the RAM as well (its flash read-only).
    const fs::path described = Folder("board_ram");
    const std::string board = (described / "board.ini").string();
    std::ofstream(board) << "ram=0:0x100000\nflash=am29lv160db@0x01000000\n";
    r = e2e::RunProcess({kCli, "--library", fs::path(kCli).parent_path() / "libarm7jtag-sim.so", "--no-progress",
                         "--board", board, "--semihosting", "--semihosting-root", described.string(), "attach",
                         "download", Fw("semihost_hello_plain"), "run", "wait", "--timeout", "60000"},
                        e2e::SimBoard(), kTimeoutMs);
    ExpectHello(r, described, "arm7jtag --board");
    EXPECT_EQ(r.err.find("no RAM is known"), std::string::npos) << r.err;
}

// A program that never ends by itself, and how the user ends it.
struct BusyRun {
    const char* name;
    const char* program;
    bool bySignal;  // Ctrl-C; else wait --timeout
};

class BusyProgram : public testing::TestWithParam<BusyRun> {};

// The tool's stdin is a pipe that stays open and never carries a byte.
TEST_P(BusyProgram, IsEndedByTheUser) {
    const BusyRun& run = GetParam();
    const fs::path folder = Folder(run.name);
    const std::string fifo = (folder / "stdin").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int writer = open(fifo.c_str(), O_RDWR);  // keeps the pipe open without a reader's wait
    ASSERT_GE(writer, 0);
    std::vector<std::string> argv = {"sh",  "-c",          "exec \"$0\" \"$@\" < \"$FIFO\"", kCli, "--sim",
                                      "--no-progress", "--semihosting", "attach", "download", Fw(run.program),
                                      "run", "wait"};
    if (!run.bySignal) argv.insert(argv.end(), {"--timeout", "1000"});
    e2e::Env env = e2e::SimBoard();
    env.push_back({"FIFO", fifo});
    e2e::BackgroundProcess tool;
    ASSERT_TRUE(tool.Start(argv, env));
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
    while (line.find("busy with operation") == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           tool.Running())
        line = tool.ReadLine(1000);
    ASSERT_NE(line.find("busy with operation"), std::string::npos) << tool.ErrorOutput();
    if (run.bySignal) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the call loop
        tool.Signal(SIGINT);
    }
    bool timedOut = false;
    const int code = tool.Wait(kTimeoutMs, &timedOut);
    close(writer);
    ASSERT_FALSE(timedOut) << "still running: " << tool.ErrorOutput();
    const std::string err = tool.ErrorOutput();
    if (run.bySignal) {
        EXPECT_EQ(code, kExitInterrupted) << err;
        EXPECT_NE(err.find("wait: interrupted"), std::string::npos) << err;
    } else {
        EXPECT_EQ(code, kExitFailed) << err;
        EXPECT_NE(err.find("wait: the target is still running after 1000 ms"), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, BusyProgram,
                         testing::Values(BusyRun{"time_loop_ctrl_c", "semihost_time_loop", true},
                                         BusyRun{"time_loop_timeout", "semihost_time_loop", false},
                                         BusyRun{"readc_pipe_ctrl_c", "semihost_readc_wait", true},
                                         BusyRun{"readc_pipe_timeout", "semihost_readc_wait", false}),
                         [](const testing::TestParamInfo<BusyRun>& i) { return std::string(i.param.name); });

}  // namespace
