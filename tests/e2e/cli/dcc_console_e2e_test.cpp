// arm7jtag ... run console on the simulated target: the DCC printers send
// their lines over the debug comms channel (coprocessor 14) in both
// framings, ARM and Thumb, and the console prints them until the program
// reaches the breakpoint at its end.
#include <gtest/gtest.h>

#include "firmware/known_values.h"
#include "process.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr int kTimeoutMs = 120000;

struct Printer {
    const char* program;
    const char* framing;
};

class DccConsole : public testing::TestWithParam<Printer> {};

TEST_P(DccConsole, PrintsTheProgramsLinesUntilTheBreakpoint) {
    const Printer& p = GetParam();
    e2e::ProcessResult r = e2e::RunProcess(
        {kCli, "--sim", "--no-progress", "attach", "download", kFirmware + "/" + p.program + ".elf", "break", "0x20",
         "run", "console", "--dcc", p.framing, "--timeout", "60000", "mem", "0xf0000", "4"},
        e2e::SimBoard(), kTimeoutMs);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::string lines = std::string(FW_DCC_LINE0) + "\n" + FW_DCC_LINE1 + "\n" + FW_DCC_LINE2 + "\n";
    const std::size_t at = r.out.find("running\n");
    ASSERT_NE(at, std::string::npos) << r.out;
    // Exactly the lines, nothing lost or doubled, then the stop.
    EXPECT_EQ(r.out.substr(at + 8, lines.size()), lines) << r.out;
    EXPECT_NE(r.out.find(lines + "halted at 0x00000020 (breakpoint)"), std::string::npos) << r.out;
    // The program counted its lines into its result block.
    EXPECT_NE(r.out.find("000f0000: 03 00 00 00"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Printers, DccConsole,
                         testing::Values(Printer{"dcc_print_raw", "raw"}, Printer{"dcc_print_raw_thumb", "raw"},
                                         Printer{"dcc_print_msgs", "debugmsgs"},
                                         Printer{"dcc_print_msgs_thumb", "debugmsgs"}),
                         [](const testing::TestParamInfo<Printer>& i) { return std::string(i.param.program); });

TEST(DccConsoleOptions, AnUnknownFramingIsRefusedBeforeTheTargetIsTouched) {
    e2e::ProcessResult r =
        e2e::RunProcess({kCli, "--sim", "attach", "run", "console", "--dcc", "utf8"}, e2e::SimBoard(), kTimeoutMs);
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_EQ(r.out.find("attached"), std::string::npos) << r.out;
}

}  // namespace
