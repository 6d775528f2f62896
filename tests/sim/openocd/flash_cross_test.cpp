// Cross-programming through the flash part's backing file: arm7jtag
// programs the simulated CFI part and OpenOCD's own cfi driver (over
// arm7sim-bitbang, on the same file) probes it and verifies the image;
// then OpenOCD programs another image and arm7jtag reads it back. The CLI's
// download into flash, its refusal of ROM and its breakpoint in flash run
// on the same board.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "bitbang_server.h"
#include "command_output.h"
#include "tests/common/openocd_config.h"
#include "tests/common/sim_helpers.h"

namespace {

namespace fs = std::filesystem;

// Runs the two tools in turn on one backing file and judges each by what the other prints. Use()
// picks a part, deletes the file left by an earlier run and writes our board file; Cli() and
// Openocd() then each start a process on that file, so what one programmed reaches the other only
// through it. The order of the calls within a test is therefore part of the test.
const std::string kFirmwareDir = A7_FIRMWARE_DIR;
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
const std::string kCli = ARM7JTAG_CLI_EXE;
constexpr int kOpenocdSeconds = 120;
constexpr std::uint32_t kFlash = 0x00100000;

using openocd_check::CommandOutputAndErrors;

// A flash part on both sides: the board keys of ours and of the server,
// and OpenOCD's bank and work area for it.
struct Part {
    const char* name;
    // Both sides get this text with ",file=" and the same path appended, which is what puts them
    // on one part.
    const char* flash;                // the flash key's part
    const char* ours;                 // our further board lines
    std::vector<std::string> server;  // the server's further options
    const char* openocd;              // bank and work area
};

// RAM ends at 0x100000, where the flash begins; the 2 MB bank runs to 0x2FFFFF, below the ROM at
// 0x00400000 that the download test expects to be refused. The work area, 0xE0000 to 0xE7FFF, must
// lie inside the RAM given to both sides.
const Part kCfi = {"cfi",
                   "am29lv160db@0x00100000",
                   "ram=0:0x100000\nrom=0x00400000:0x1000\nwork-area=0xE0000:0x8000\n",
                   {"--ram", "0:0x100000"},
                   "sim.cpu configure -work-area-phys 0xE0000 -work-area-size 0x8000 -work-area-backup 0\n"
                   "flash bank sim.flash cfi 0x00100000 0x200000 2 2 sim.cpu\n"};
// OpenOCD's work area, 0x200000 to 0x207FFF, ends where ours begins at 0x208000.
const Part kEfc = {"efc",
                   "at91sam7s256",
                   "work-area=0x208000:0x4000\n",
                   {},
                   "sim.cpu configure -work-area-phys 0x200000 -work-area-size 0x8000 -work-area-backup 0\n"
                   "flash bank sim.flash at91sam7 0 0 0 0 sim.cpu\n"};

class FlashCross : public ::testing::Test {
protected:
    void SetUp() override { Use(kCfi); }
    // Removing a file that is not there is no error, so a first run gets through as well. The
    // temporary stream closes at the end of its statement, so the board file is complete before a
    // command reads it.
    void Use(const Part& p) {
        part = p;
        dir = testing::TempDir();
        flashFile = dir + "cross_flash_" + p.name + ".bin";
        fs::remove(flashFile);
        fs::remove(flashFile + ".bits");
        board = dir + "cross_board_" + p.name + ".ini";
        std::ofstream(board) << "flash=" << p.flash << ",file=" << flashFile << "\nflashtime=1000\n" << p.ours;
    }
    std::string Cli(const std::string& args) {
        // CommandOutput drops the exit status that pclose returns, so the subshell prints it as
        // text, as in EXIT=0, for the tests to search for.
        return CommandOutputAndErrors("(ARM7SIM_REALTIME=0 " + kCli + " --sim --no-progress --board " + board + " " +
                                      args + " 2>&1; echo EXIT=$?)");
    }
    std::string Openocd(const std::string& commands) {
        std::vector<std::string> args = {
            "--port", "0", "--once", "--flash", std::string(part.flash) + ",file=" + flashFile, "--flashtime", "1000"};
        args.insert(args.end(), part.server.begin(), part.server.end());
        // The config needs the server's port, so the server must be up before the config can be
        // written; as a local it lives until OpenOCD's output has been read to the end.
        openocd_check::BitbangServer server(kBitbang, args);
        // The message takes the place of OpenOCD's output, so the caller's search fails and prints
        // the reason.
        if (server.Port() == 0) return "bitbang server did not start";
        const std::string cfg = dir + "cross_openocd.cfg";
        std::ofstream(cfg) << openocd_config::OpenocdConfig(server.Port(), "disabled", part.openocd);
        // The commands sit inside single quotes for the shell and so must hold none themselves.
        // timeout ends a hung OpenOCD, with a kill 5 seconds later if it does not stop.
        return CommandOutputAndErrors("timeout -k 5 " + std::to_string(kOpenocdSeconds) + " openocd -f " + cfg +
                                      " -c init -c halt -c 'flash probe 0' -c '" + commands + "' -c shutdown");
    }
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = dir + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    Part part;
    std::string dir, flashFile, board;
};

class FlashCrossParts : public FlashCross, public ::testing::WithParamInterface<Part> {
protected:
    void SetUp() override { Use(GetParam()); }
};

TEST_P(FlashCrossParts, OursProgramsOpenocdVerifiesAndTheReverse) {
    // 0x9000 bytes are the 36864 of the messages; they end at 0x0010CFFF, well clear of the second
    // image at 0x00120000.
    const std::string ours = WriteBytes("ours.bin", simtest::Pattern(0x9000, 11));
    std::string out = Cli("attach flash write " + ours + " --address 0x00104000");
    ASSERT_NE(out.find("flashed 36864 bytes at 0x00104000, verified"), std::string::npos) << out;
    ASSERT_NE(out.find("EXIT=0"), std::string::npos) << out;

    out = Openocd("flash verify_image " + ours + " 0x00104000");
    EXPECT_TRUE(std::regex_search(
        out, std::regex("Flash Manufacturer/Device: 0x0001 0x2249|flash .at91sam7. found at 0x00100000")))
        << out;
    EXPECT_NE(out.find("verified 36864 bytes"), std::string::npos) << out;

    const std::vector<std::uint8_t> theirsBytes = simtest::Pattern(0x100, 12);
    const std::string theirs = WriteBytes("theirs.bin", theirsBytes);
    out = Openocd("flash write_image erase " + theirs + " 0x00120000");
    EXPECT_NE(out.find("wrote"), std::string::npos) << out;
    out = Cli("attach mem 0x00120000 16");
    char line[64];
    std::snprintf(line, sizeof line, "00120000: %02x %02x %02x %02x", theirsBytes[0], theirsBytes[1], theirsBytes[2],
                  theirsBytes[3]);
    EXPECT_NE(out.find(line), std::string::npos) << out;
    // What OpenOCD's erase of the sector left of ours: the other sectors hold.
    out = Openocd("flash verify_image " + ours + " 0x00104000");
    EXPECT_NE(out.find("verified 36864 bytes"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Parts, FlashCrossParts, ::testing::Values(kCfi, kEfc),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlashCross, DownloadIntoFlashBreakThereAndRefuseRom) {
    std::string out = Cli("attach download " + kFirmwareDir + "/call_loop_flash.elf break add4 run wait regs");
    EXPECT_TRUE(std::regex_search(out, std::regex("flashed \\d+ bytes at 0x00100000, verified"))) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex("hardware breakpoint at 0x001"))) << out;
    // An address from 0x00100000 to 0x001FFFFF matches, which shows that the core stopped in flash
    // and not in the RAM below it.
    EXPECT_TRUE(std::regex_search(out, std::regex("halted at 0x001[0-9a-f]+ \\(breakpoint\\)"))) << out;
    EXPECT_NE(out.find("EXIT=0"), std::string::npos) << out;

    const std::string small = WriteBytes("small.bin", simtest::Pattern(64, 13));
    out = Cli("attach download " + small + " --address 0x00400000");
    EXPECT_NE(out.find("is in ROM at 0x00400000, which cannot be written"), std::string::npos) << out;
    EXPECT_NE(out.find("EXIT=1"), std::string::npos) << out;

    // Two places in flash want the one hardware unit.
    out = Cli("attach break 0x00100100 break 0x00100200");
    EXPECT_NE(out.find("it is taken by the one at 0x00100100"), std::string::npos) << out;
    EXPECT_NE(out.find("EXIT=1"), std::string::npos) << out;
}

}  // namespace
