// arm7jtag --semihosting ends with the exit status of the program it ran
// (newlib's rdimon program semihost_exit, its status from its command
// line), in the 8 bits a process exit keeps: a status that is not 0 never
// ends the tool with 0.
#include <gtest/gtest.h>

#include "process.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kProgram = std::string(A7_FIRMWARE_DIR) + "/semihost_exit.elf";

struct Exit {
    const char* status;  // the program's
    int toolExit;
};

class ProgramExit : public testing::TestWithParam<Exit> {};

TEST_P(ProgramExit, BecomesTheToolsExitStatus) {
    const Exit& e = GetParam();
    e2e::ProcessResult r = e2e::RunProcess({kCli, "--sim", "--no-progress", "--semihosting", "--semihosting-cmdline",
                                            std::string("semihost_exit ") + e.status, "attach", "download", kProgram,
                                            "run", "wait"},
                                           e2e::SimBoard(), 60000);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("program exited with status ") + e.status + "\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.exitCode, e.toolExit) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(Statuses, ProgramExit,
                         testing::Values(Exit{"0", 0}, Exit{"7", 7}, Exit{"255", 255}, Exit{"256", 1},
                                         Exit{"512", 1}, Exit{"259", 3}, Exit{"-1", 255}),
                         [](const testing::TestParamInfo<Exit>& i) {
                             std::string n = i.param.status;
                             return n[0] == '-' ? "minus_" + n.substr(1) : "status_" + n;
                         });

}  // namespace
