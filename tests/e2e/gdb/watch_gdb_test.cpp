// gdb-multiarch's watch, rwatch and awatch through the bridge, on every kind
// of load and store in ARM and Thumb code (programs/watch_access.S): GDB must
// print exactly the old and new values at each access and stop right after
// the accessing instruction, as on a target whose watchpoints stop before
// the access. Also: two hardware breakpoints in code in ROM, and a
// reset-halt followed by a single step from the reset vector.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "gdb_bridge.h"
#include "process.h"
#include "sim_env.h"

namespace {

using e2egdb::StartBridge;

const std::string kElf = WATCH_ACCESS_ELF;
const std::string kRomElf = WATCH_ACCESS_ROM_ELF;   // the same code at 0x100000
const std::string kExceptionsElf = EXCEPTIONS_ELF;  // tests/e2e/cli/programs/exceptions.S

// One stop: the label of the access, its width (4 ARM, 2 Thumb) and what
// GDB prints about the value.
struct Stop {
    const char* label;
    int width;
    const char* values;
};

struct WatchRun {
    const char* name;
    const char* command;  // the GDB command that sets the watchpoint
    const char* banner;   // how GDB names its kind
    std::vector<Stop> stops;
};

const WatchRun kRuns[] = {
    {"watch",
     "watch *(int *)&var",
     "Hardware watchpoint 1",
     {{"arm_str", 4, "Old value = 0\nNew value = 17"},
      {"arm_strb", 4, "Old value = 17\nNew value = 34"},
      {"arm_strh", 4, "Old value = 34\nNew value = 13124"},
      {"arm_stm", 4, "Old value = 13124\nNew value = 85"},
      {"arm_swp", 4, "Old value = 85\nNew value = 102"},
      {"thumb_str", 2, "Old value = 102\nNew value = 119"},
      {"thumb_strh", 2, "Old value = 119\nNew value = 136"},
      {"thumb_strb", 2, "Old value = 136\nNew value = 153"}}},
    {"rwatch",
     "rwatch *(int *)&var",
     "Hardware read watchpoint 1",
     {{"arm_swp", 4, "Value = 102"},
      {"arm_ldr", 4, "Value = 102"},
      {"arm_ldm", 4, "Value = 102"},
      {"thumb_ldr", 2, "Value = 153"},
      {"thumb_ldrh", 2, "Value = 153"}}},
    {"awatch",
     "awatch *(int *)&var",
     "Hardware access \\(read/write\\) watchpoint 1",
     {{"arm_str", 4, "Old value = 0\nNew value = 17"},
      {"arm_strb", 4, "Old value = 17\nNew value = 34"},
      {"arm_strh", 4, "Old value = 34\nNew value = 13124"},
      {"arm_stm", 4, "Old value = 13124\nNew value = 85"},
      {"arm_swp", 4, "Old value = 85\nNew value = 102"},
      {"arm_ldr", 4, "Value = 102"},
      {"arm_ldm", 4, "Value = 102"},
      {"thumb_str", 2, "Old value = 102\nNew value = 119"},
      {"thumb_strh", 2, "Old value = 119\nNew value = 136"},
      {"thumb_strb", 2, "Old value = 136\nNew value = 153"},
      {"thumb_ldr", 2, "Value = 153"},
      {"thumb_ldrh", 2, "Value = 153"}}},
    // Three bytes: the unit compares the aligned word; the byte load after
    // them is decoded and passed over.
    {"rwatch_widened",
     "rwatch *(unsigned char (*)[3]) &trio",
     "Hardware read watchpoint 1",
     {{"arm_ldrb_inside", 4, "Value = \"\\\\001\\\\002\\\\003\""}}},
};

class GdbWatch : public testing::TestWithParam<WatchRun> {};

std::string Session(const std::vector<std::string>& bridgeOptions, const std::string& body, const e2e::Env& env,
                    const std::string& name, const std::string& elf = kElf) {
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, bridgeOptions, &line, env);
    if (port.empty()) {
        ADD_FAILURE() << line << server.ErrorOutput();
        return "";
    }
    const std::string script = testing::TempDir() + "gdb_watch_" + name + ".gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port, {.path = script, .body = body + "detach\n", .elf = elf});
    EXPECT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    EXPECT_EQ(gdb.exitCode, 0) << gdb.out << gdb.err;
    return all;
}

TEST_P(GdbWatch, ValuesAndStopsAtEachAccess) {
    const WatchRun& run = GetParam();
    std::ostringstream body;
    body << "load\n" << run.command << "\n";
    for (const Stop& s : run.stops)
        body << "continue\nprintf \"STOP " << s.label << " %d\\n\", (int)$pc - (int)&" << s.label << "\n";
    const std::string out = Session({}, body.str(), e2e::SimBoard(), run.name);
    std::string pattern;
    for (const Stop& s : run.stops) {
        // GDB's report: the watchpoint, the values, then the frame at the
        // instruction after the access.
        pattern += std::string("[\\s\\S]*?") + run.banner + ": [^\\n]*\\n\\n" + s.values +
                   "\\n[a-z_]+ \\(\\) at [^\\n]*\\n[^\\n]*\\nSTOP " + s.label + " " + std::to_string(s.width) + "\\n";
    }
    EXPECT_TRUE(std::regex_search(out, std::regex(pattern))) << out;
    EXPECT_EQ(out.find("Could not insert"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Kinds, GdbWatch, testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GdbUnits, TwoHardwareBreakpointsInRom) {
    // The program's code in ROM from power-up, its data in RAM.
    const e2e::Env env = {
        {"ARM7SIM_INI", "/dev/null"}, {"ARM7SIM_ROM", "0x100000:0x1000,0xFFFFF000:0x1000"}, {"ARM7SIM_IMAGE", kRomElf}};
    const std::string out = Session({},
                                    "set $pc = _start\n"
                                    "hbreak arm_strb\n"
                                    "hbreak thumb_strh\n"
                                    "continue\n"
                                    "printf \"AT %d\\n\", (int)$pc - (int)&arm_strb\n"
                                    "continue\n"
                                    "printf \"AT %d\\n\", (int)$pc - (int)&thumb_strh\n"
                                    "x/wx &var\n",
                                    env, "rom", kRomElf);
    EXPECT_TRUE(std::regex_search(out, std::regex("Hardware assisted breakpoint 1 at 0x100018")));
    EXPECT_TRUE(std::regex_search(out, std::regex("Hardware assisted breakpoint 2 at 0x100056")));
    EXPECT_TRUE(std::regex_search(out, std::regex("Breakpoint 1, arm_strb[\\s\\S]*AT 0\\n[\\s\\S]*"
                                                  "Breakpoint 2, thumb_strh[\\s\\S]*AT 0\\n[\\s\\S]*:\\s+0x00000077")))
        << out;
}

TEST(GdbUnits, MonitorResetHaltThenStepiFromTheResetVector) {
    const std::string out = Session({},
                                    "load\n"
                                    "monitor reset halt\n"
                                    "flushregs\n"
                                    "printf \"RESET pc=%#x cpsr=%#x\\n\", $pc, $cpsr\n"
                                    "stepi\n"
                                    "printf \"STEP pc=%#x\\n\", $pc\n"
                                    "monitor mww 0x9000 0x12345678\n"
                                    "monitor mwh 0x9004 0x5678\n"
                                    "monitor mdw 0x9000 2\n"
                                    "monitor mdh 0x9004\n"
                                    "monitor help\n",
                                    e2e::SimBoard(), "reset_halt");
    EXPECT_NE(out.find("halted at the reset vector 0x00000000 before its first instruction"), std::string::npos) << out;
    EXPECT_NE(out.find("RESET pc=0 cpsr=0xd3"), std::string::npos) << out;
    // OpenOCD's memory commands, in its output format.
    EXPECT_NE(out.find("0x00009000: 12345678 00005678 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("0x00009004: 5678 \n"), std::string::npos) << out;
    EXPECT_NE(out.find("monitor reset halt"), std::string::npos) << "monitor help lists it:\n" << out;
    // The word at 0 after the download is the program's; whatever it is, one
    // instruction later the PC has moved from 0.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("STEP pc=(0x[0-9a-f]+)"))) << out;
    EXPECT_NE(m[1].str(), "0");
}

// The program in memory from power-up runs from the zeros at 0 into its
// code and ends in its spin at `done`: the bridge started with
// --attach-in-place shows GDB that place, not the reset vector.
TEST(GdbUnits, AttachInPlaceShowsWhereTheProgramIs) {
    const e2e::Env env = {{"ARM7SIM_INI", "/dev/null"}, {"ARM7SIM_ROM", "0xFFFFF000:0x1000"}, {"ARM7SIM_IMAGE", kElf}};
    const std::string out = Session({"--attach-in-place"},
                                    "printf \"AT %d\\n\", (int)$pc - (int)&done\n"
                                    "printf \"VAR %#x\\n\", *(int *)&var\n",
                                    env, "in_place");
    EXPECT_NE(out.find("AT 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("VAR 0x99\n"), std::string::npos) << "the program ran to its end:\n" << out;
}

// Vector catch through the monitor: an abort stops with SIGSEGV at the
// abort vector, a continue from there runs the handler (here the zeros up to
// the program, which aborts again) and is caught again, and an undefined
// instruction stops with SIGILL.
TEST(GdbUnits, VectorCatchReportsSignals) {
    const std::string out = Session({},
                                    "load\n"
                                    "monitor catch abort,undef\n"
                                    "continue\n"
                                    "printf \"AT %#x\\n\", $pc\n"
                                    "continue\n"
                                    "printf \"AGAIN %#x\\n\", $pc\n"
                                    "set $pc = undef_at\n"
                                    "continue\n"
                                    "printf \"UNDEF %#x\\n\", $pc\n"
                                    "monitor catch off\n",
                                    e2e::SimBoard(), "catch", kExceptionsElf);
    EXPECT_TRUE(std::regex_search(out, std::regex("catching the vector at 0x00000010 \\(pattern\\)"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("received signal SIGSEGV[\\s\\S]*AT 0x10\\n[\\s\\S]*"
                                                  "received signal SIGSEGV[\\s\\S]*AGAIN 0x10\\n[\\s\\S]*"
                                                  "received signal SIGILL[\\s\\S]*UNDEF 0x4\\n")))
        << out;
}

}  // namespace
