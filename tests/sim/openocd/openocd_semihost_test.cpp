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

#include "tests/common/fresh_folder.h"
#include "tests/common/hello_program.h"
#include "tests/common/openocd_config.h"
#include "tests/common/read_text.h"
#include "bitbang_server.h"
#include "command_output.h"
#include "sim/mem/image.h"

namespace {

namespace fs = std::filesystem;

// Runs one semihosting program under two hosts, each in its own folder, and holds both to the
// expected lines and file text. The program's file lands in the host's working folder, so the
// shell changes folder before each start; in one shared folder the second run could overwrite what
// the first left behind.
const std::string kFirmwareDir = A7_FIRMWARE_DIR;
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
const std::string kCli = ARM7JTAG_CLI_EXE;
constexpr int kOpenocdSeconds = 60;
// Outlasts OpenOCD's 60 seconds and the 5 more before the kill.
constexpr int kServerSeconds = 90;
namespace hello = testsupport::hello;

using openocd_check::CommandOutputAndErrors;

class OpenocdSemihosting : public testing::TestWithParam<const char*> {};

TEST_P(OpenocdSemihosting, RunsTheRdimonProgramWithTheSameOutputAsOurTools) {
    const std::string name = GetParam();
    const std::string elf = kFirmwareDir + "/" + name + ".elf";
    // The ELF is parsed here only for its entry point; the server gets the program itself through
    // --image.
    auto bytes = sim::ReadFileBytes(elf);
    sim::ElfImage image;
    ASSERT_TRUE(bytes && sim::ParseElf(*bytes, image) == sim::ImageError::None);

    const fs::path base = testsupport::FreshFolder("openocd_semihost_" + name);
    fs::create_directories(base / "openocd");
    fs::create_directories(base / "arm7jtag");

    openocd_check::BitbangServer server(
        kBitbang, {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds), "--image", elf});
    ASSERT_NE(server.Port(), 0);
    const fs::path cfg = base / "board.cfg";
    std::ofstream(cfg) << openocd_config::OpenocdConfig(server.Port());
    // OpenOCD starts the program by hand: cpsr 0xd3 is Supervisor mode in ARM state with IRQ and
    // FIQ masked, and pc takes the entry point. Semihosting is enabled before resume so that the
    // program's first call is already served.
    char entry[16];
    std::snprintf(entry, sizeof entry, "0x%08x", image.entry);
    // The program's exit ends OpenOCD; the wait is only the bound.
    const std::string openocd = CommandOutputAndErrors(
        "cd " + (base / "openocd").string() + " && timeout -k 5 " + std::to_string(kOpenocdSeconds) + " openocd -f " +
        cfg.string() + " -c init -c 'halt; arm semihosting enable; reg cpsr 0xd3; reg pc " + entry +
        "; resume; wait_halt " + std::to_string(kOpenocdSeconds * 1000) + "' -c shutdown");

    const std::string ours =
        CommandOutputAndErrors("cd " + (base / "arm7jtag").string() +
                               " && ARM7SIM_INI=/dev/null ARM7SIM_ROM=0xFFFFF000:0x1000 timeout -k 5 60 " + kCli +
                               " --sim --no-progress --semihosting attach download " + elf + " run wait");

    // The comparison with kLines is needed beside the next one: two outputs without any of the
    // lines would also equal each other.
    EXPECT_EQ(hello::LinesInOrder(openocd), hello::kLines) << openocd;
    EXPECT_EQ(hello::LinesInOrder(ours), hello::LinesInOrder(openocd)) << ours << "\n---\n" << openocd;
    const std::string theirs = testsupport::ReadText(base / "openocd" / hello::kFileName);
    EXPECT_EQ(theirs, hello::kFileText);
    EXPECT_EQ(testsupport::ReadText(base / "arm7jtag" / hello::kFileName), theirs);
}

INSTANTIATE_TEST_SUITE_P(Programs, OpenocdSemihosting, testing::Values("semihost_hello", "semihost_hello_thumb"));

}  // namespace
