// Hosts that leave while the library is busy: a background read still
// running when the host returns from main (with and without unloading the
// library first), and a core running Thumb code when the library's unload
// steps park the TAP. Each case runs in a process of its own, ten times;
// every run must end with exit code 0 and print nothing on stderr (where
// AddressSanitizer reports).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "tests/common/read_text.h"
#include "tests/common/set_env.h"
#include "tests/abi/host/process.h"

namespace {

constexpr int kRuns = 10;

struct ExitCase {
    const char* name;
    const char* args;
};

// The delays are real time after the start of a 1 MiB read, which takes
// far longer than any of them on the simulated board.
constexpr ExitCase kCases[] = {
    {"read_5ms", "read 5"},
    {"read_20ms", "read 20"},
    {"read_unload_5ms", "read-unload 5"},
    {"read_unload_20ms", "read-unload 20"},
    {"thumb_running", "thumb"},
    {"thumb_running_unload", "thumb-unload"},
};

// Exit status of a command line run by the shell; a signal shows as 128 + n.
int RunStatus(const std::string& command) {
    const int r = std::system(command.c_str());
#if defined(_WIN32)
    return r;
#else
    return WIFEXITED(r) ? WEXITSTATUS(r) : 128 + WTERMSIG(r);
#endif
}

// Runs with the board's real-time runner alive, so that the unload steps
// also have its thread to stop.
void RealTimeBoard() { testsupport::SetEnv("ARM7SIM_REALTIME", "1"); }

class HostExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(HostExit, TenRunsEndCleanly) {
    const ExitCase& c = GetParam();
    RealTimeBoard();
    const std::string err = std::string(A7_WORK_DIR) + "/exit_" + c.name + ".err";
    for (int run = 0; run < kRuns; ++run) {
        std::remove(err.c_str());
        // ARM7SIM_REALTIME=1: the board's real-time runner is alive too.
        const std::string command = abitest::NativePath(A7_EXIT_HOST) + " " + abitest::NativePath(A7_SIM_LIBRARY) +
                                    " " + c.args + " 2>" + abitest::NativePath(err);
        const int status = RunStatus(command);
        EXPECT_EQ(status, 0) << c.name << " run " << run << ": " << testsupport::ReadText(err);
        EXPECT_EQ(testsupport::ReadText(err), "") << c.name << " run " << run;
        if (::testing::Test::HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostExit, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ExitCase>& i) { return std::string(i.param.name); });

}  // namespace
