// arm7jtag's use of both watchpoint units on the simulated board: vector
// catch of each exception kind with what the tool explains, a watchpoint
// that prints the access, two hardware breakpoints, halt in place and
// reset-halt. Checked by what the tool prints of the target.
#include <gtest/gtest.h>

#include <regex>

#include "process.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kProgram = EXCEPTIONS_ELF;  // programs/exceptions.S at 0x8000
constexpr int kTimeoutMs = 60000;

struct Row {
    const char* name;
    std::vector<std::string> steps;  // after "attach download PROGRAM"
    std::vector<std::string> expected;
    e2e::Env env = e2e::SimBoard();
    std::string program = kProgram;
};

std::vector<Row> Rows() {
    e2e::Env irq = e2e::SimBoard();
    irq.push_back({"ARM7SIM_IRQ", "1"});
    return {
        {"CatchDataAbort",
         {"catch", "abort", "run", "wait"},
         {"catching the vector at 0x0000000c \\(pattern\\)", "halted at 0x00000010",
          "data abort at pc 0x00008004 accessing 0x00300008"}},
        {"CatchUndefined",
         {"--entry", "0x8008", "catch", "undef", "run", "wait"},
         {"halted at 0x00000004", "undefined instruction 0xe7f000f0 at 0x00008008"}},
        {"CatchSwi",
         {"--entry", "0x800c", "catch", "swi,undef", "run", "wait"},
         {"halted at 0x00000008", "SWI 0x00123456 at 0x0000800c"}},
        {"CatchIrq",
         {"catch", "irq", "run", "wait"},
         {"halted at 0x00000018", "IRQ taken at pc 0x[0-9a-f]{8}"},
         irq,
         std::string(A7_FIRMWARE_DIR) + "/irq_loop.elf"},
        {"CatchOfAReadOnlyVectorTakesAUnit",
         {"catch", "undef", "break", "--hw", "0x8020", "break", "--hw", "0x8024"},
         {"catching the vector at 0x00000004 \\(unit 0\\)", "hardware breakpoint at 0x00008020 \\(unit 1\\)",
          "both watchpoint units are in use"},
         {{"ARM7SIM_INI", "/dev/null"}, {"ARM7SIM_RAM", "0x1000:0x100000"}, {"ARM7SIM_ROM", "0:0x1000"}}},
        // The system down and the reset take the pattern off the vector: the
        // catch is set again after each.
        {"CatchAgainAfterSystemDownAndReset",
         {"catch", "undef", "sysdown", "attach", "catch", "undef", "reset", "catch", "undef", "reg", "pc", "0x8008",
          "run", "wait"},
         {"catching the vector at 0x00000004 \\(pattern\\)[\\s\\S]*system down[\\s\\S]*"
          "catching the vector at 0x00000004 \\(pattern\\)[\\s\\S]*reset: target attached[\\s\\S]*"
          "catching the vector at 0x00000004 \\(pattern\\)",
          "halted at 0x00000004", "undefined instruction 0xe7f000f0 at 0x00008008"}},
        {"WatchPrintsTheAccess",
         {"--entry", "0x8010", "watch", "value", "run", "wait"},
         {"watchpoint \\(write\\) at 0x00009000, 4 bytes \\(unit 1", "halted at 0x0000801c\\n",
          "watchpoint: write at 0x00009000 by 0xe5830000 at 0x00008018, value 0x00000042"}},
        {"TwoHardwareBreakpoints",
         {"--entry", "0x8010", "break", "--hw", "nop1", "break", "--hw", "nop2", "run", "wait", "clear", "nop1", "run",
          "wait"},
         {"hardware breakpoint at 0x00008020 \\(unit 1\\)",
          "halted at 0x0000801c \\(breakpoint\\)[\\s\\S]*halted at 0x00008020 \\(breakpoint\\)"}},
        {"HaltInPlaceKeepsThePc",
         {"--entry", "0x8024", "run", "attach", "--halt-in-place", "reg", "pc"},
         {"halted in place at 0x00008024", "pc\\s+0x00008024"}},
        {"ResetHaltStopsAtTheVector",
         {"--entry", "0x8024", "run", "reset", "--halt", "reg", "pc", "reg", "cpsr"},
         {"reset: no reset line: halted at the reset vector 0x00000000 before its first instruction", "pc\\s+0x00000000",
          "cpsr\\s+0x000000d3"}},
    };
}

class UnitsCli : public testing::TestWithParam<Row> {};

TEST_P(UnitsCli, PrintsWhatTheTargetDid) {
    const Row& row = GetParam();
    std::vector<std::string> args = {kCli, "--sim", "--no-progress", "attach", "download", row.program};
    args.insert(args.end(), row.steps.begin(), row.steps.end());
    const e2e::ProcessResult r = e2e::RunProcess(args, row.env, kTimeoutMs);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    const std::string all = r.out + r.err;
    for (const std::string& e : row.expected) EXPECT_TRUE(std::regex_search(all, std::regex(e))) << e << "\n" << all;
}

INSTANTIATE_TEST_SUITE_P(Rows, UnitsCli, testing::ValuesIn(Rows()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
