// OpenOCD's own semihosting ("arm semihosting enable") runs newlib's rdimon
// program on the simulated board over remote-bitbang, and arm7jtag
// --semihosting runs the same program on the simulated library: both print
// the program's lines in the same order and leave the same file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/read_text.h"
#include "bitbang_server.h"
#include "sim/mem/image.h"

namespace {

namespace fs = std::filesystem;

const std::string kFirmwareDir = A7_FIRMWARE_DIR;
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
const std::string kCli = ARM7JTAG_CLI_EXE;
// This is shorter than the server's limit, so the server is still there to answer for as long as
// OpenOCD may run.
constexpr int kOpenocdSeconds = 60;
constexpr int kServerSeconds = 90;
const char* const kProgramLines[] = {
    "hello from the target, 20 + 22 = 42\n",
    "read back 30 bytes: written by the target, line 1\n",
    "exit status 7\n",
};

// Standard error is merged in because OpenOCD logs there. If the command can't be started the
// result is empty, and the checks for the program's lines then fail.
std::string Shell(const std::string& command) {
    std::string output;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) output += buf;
        pclose(p);
    }
    return output;
}

// The program's own lines in what a tool printed, in order.
std::vector<std::string> ProgramLines(const std::string& out) {
    std::vector<std::string> found;
    std::size_t at = 0;
    for (const char* line : kProgramLines) {
        std::size_t p = out.find(line, at);
        // The search stops at the first line not found, so the result is a leading part of
        // kProgramLines. If the second line is absent the result has one entry, even when the
        // third was printed.
        if (p == std::string::npos) break;
        found.emplace_back(line);
        // Moving past the start of this match makes the next line begin later in the output; a
        // tool's own messages in between are skipped.
        at = p + 1;
    }
    return found;
}

class OpenocdSemihosting : public testing::TestWithParam<const char*> {};

TEST_P(OpenocdSemihosting, RunsTheRdimonProgramWithTheSameOutputAsOurTools) {
    const std::string name = GetParam();
    const std::string elf = kFirmwareDir + "/" + name + ".elf";
    auto bytes = sim::ReadFileBytes(elf);
    sim::ElfImage image;
    ASSERT_TRUE(bytes && sim::ParseElf(*bytes, image) == sim::ImageError::None);

    const fs::path base = fs::path(testing::TempDir()) / ("openocd_semihost_" + name);
    // A file left by an earlier run would otherwise satisfy the comparison at the end.
    fs::remove_all(base);
    fs::create_directories(base / "openocd");
    // Both runs write the same relative file name, so each gets its own working directory.
    fs::create_directories(base / "arm7jtag");

    // Port 0 lets the system pick a free port, which Port() then reports for the configuration
    // below.
    openocd_check::BitbangServer server(
        kBitbang, {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds), "--image", elf});
    ASSERT_NE(server.Port(), 0);
    const fs::path cfg = base / "board.cfg";
    // The temporary stream is closed at the end of this statement, so the configuration is
    // complete before OpenOCD reads it.
    std::ofstream(cfg) << "adapter driver remote_bitbang\n"
                          "remote_bitbang host 127.0.0.1\n"
                          "remote_bitbang port "
                       << server.Port()
                       << "\n"
                          "adapter speed 1000\n"
                          "reset_config none\n"
                          "bindto 127.0.0.1\n"
                          "gdb_port disabled\ntelnet_port disabled\ntcl_port disabled\n"
                          "jtag newtap sim cpu -irlen 4 -ircapture 0x1 -irmask 0xf -expected-id 0x3f0f0f0f\n"
                          "target create sim.cpu arm7tdmi -endian little -chain-position sim.cpu\n";
    // The entry address becomes the PC. It is set together with CPSR 0xd3, which is Supervisor
    // mode in ARM state with IRQ and FIQ masked.
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%08x", image.entry);
    // The program's exit ends OpenOCD; the wait is only the bound.
    const std::string openocd =
        Shell("cd " + (base / "openocd").string() + " && timeout -k 5 " + std::to_string(kOpenocdSeconds) +
              " openocd -f " + cfg.string() + " -c init -c 'halt; arm semihosting enable; reg cpsr 0xd3; reg pc " +
              entry + "; resume; wait_halt " + std::to_string(kOpenocdSeconds * 1000) + "' -c shutdown");

    const std::string ours = Shell("cd " + (base / "arm7jtag").string() +
                                   " && ARM7SIM_INI=/dev/null ARM7SIM_ROM=0xFFFFF000:0x1000 timeout -k 5 60 " + kCli +
                                   " --sim --no-progress --semihosting attach download " + elf + " run wait");

    // The count is checked as well as equality, since two outputs without any of the lines would
    // also compare equal.
    EXPECT_EQ(ProgramLines(openocd).size(), std::size(kProgramLines)) << openocd;
    EXPECT_EQ(ProgramLines(ours), ProgramLines(openocd)) << ours << "\n---\n" << openocd;
    const std::string theirs = testsupport::ReadText(base / "openocd" / "semihost_hello.txt");
    // The text is 29 characters and a newline, which agrees with the 30 bytes the program says it
    // read back.
    EXPECT_EQ(theirs, "written by the target, line 1\n");
    EXPECT_EQ(testsupport::ReadText(base / "arm7jtag" / "semihost_hello.txt"), theirs);
}

INSTANTIATE_TEST_SUITE_P(Programs, OpenocdSemihosting, testing::Values("semihost_hello", "semihost_hello_thumb"));

}  // namespace
