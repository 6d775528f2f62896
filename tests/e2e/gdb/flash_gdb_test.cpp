// gdb-multiarch loads a program linked into the board's CFI flash through
// arm7jtag-gdbserver: the memory map tells GDB where the flash is, the load
// goes through vFlashErase/vFlashWrite/vFlashDone, compare-sections checks
// the flash against the file, a breakpoint in flash code (a hardware one,
// GDB's own choice there) stops the program, and the program's result is
// right. The flash array is then read from its backing file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "firmware/known_values.h"
#include "gdb_bridge.h"
#include "process.h"
#include "sim_env.h"
#include "tests/common/read_text.h"

namespace {

using e2egdb::Hex;
using e2egdb::StartBridge;

const std::string kFirmware = A7_FIRMWARE_DIR;

TEST(FlashGdb, LoadIntoFlashCompareBreakAndRun) {
    const std::string dir = testing::TempDir();
    const std::string flashFile = dir + "gdb_flash.bin";
    std::filesystem::remove(flashFile);
    const std::string board = dir + "gdb_flash_board.ini";
    std::ofstream(board) << "ram=0:0x100000\nflash=am29lv160db@0x00100000,file=" << flashFile
                         << "\nflashtime=1000\nwork-area=0xE0000:0x8000\n";
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = StartBridge(server, {"--board", board, "--verbose"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();

    const std::string script = dir + "gdb_flash.gdb";
    const std::string elf = kFirmware + "/call_loop_flash.elf";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script,
                            .body = R"(info mem
load
compare-sections
break add4
continue
printf "ARGS r2=%#x r3=%#x\n", $r2, $r3
delete
break done
continue
printf "END pc=%#x\n", $pc
x/3wx 0xf0000
monitor flash info
monitor flash erase 0x104000 1
monitor flash erase 0x500000 1
detach
)",
                            .elf = elf,
                            .serverMs = 20000});
    const std::string& out = gdb.out;
    const std::string log = server.ErrorOutput();
    ASSERT_FALSE(gdb.timedOut) << out << gdb.err;
    EXPECT_EQ(gdb.exitCode, 0) << out << gdb.err;

    // GDB took the memory map: the flash region with its erase blocks.
    EXPECT_TRUE(std::regex_search(out, std::regex("0x0*100000 0x0*104000 +flash blocksize 0x4000"))) << out;
    EXPECT_NE(log.find("qXfer:memory-map:read"), std::string::npos) << log;
    EXPECT_NE(log.find("vFlashErase:00100000,00004000"), std::string::npos) << log;
    EXPECT_NE(log.find("vFlashWrite:100000:"), std::string::npos) << log;
    EXPECT_NE(log.find("vFlashDone"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(out, std::regex("Section \\.text, range 0x100000 -- 0x[0-9a-f]+: matched"))) << out;
    EXPECT_EQ(out.find("MIS-MATCHED"), std::string::npos) << out;

    // The breakpoints in flash are the hardware unit's (Z1), and they hit.
    EXPECT_NE(log.find("Z1,"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(out, std::regex("Breakpoint 1, (0x[0-9a-f]+ in )?add4"))) << out;
    EXPECT_EQ(Hex(out, "ARGS r2=0x([0-9a-f]+)"), fw::kCallLoopC);
    EXPECT_EQ(Hex(out, "ARGS r2=0x[0-9a-f]+ r3=0x([0-9a-f]+)"), fw::kCallLoopD);
    EXPECT_EQ(Hex(out, "END pc=0x([0-9a-f]+)"), 0x00100000u + fw::kDoneAddr);
    EXPECT_EQ(Hex(out, "0xf0000(?: <result>)?:\\s+0x([0-9a-f]+)"), fw::kCallLoopSum);
    EXPECT_EQ(Hex(out, "0xf0000(?: <result>)?:\\s+0x[0-9a-f]+\\s+0x([0-9a-f]+)"), fw::kCallLoopCount);
    // The monitor commands (GDB shows their text on stderr): the part as
    // probed, an erase, one outside the flash.
    const std::string& console = gdb.err;
    EXPECT_NE(console.find("CFI flash (AMD command set, x16) at 0x00100000, 2048 KiB: manufacturer 0x00000001, device "
                           "0x00002249"),
              std::string::npos)
        << console;
    EXPECT_NE(console.find("erased the sectors of 0x00104000 + 1"), std::string::npos) << console;
    EXPECT_NE(console.find("0x00500000 is in no flash region"), std::string::npos) << console;
    EXPECT_FALSE(serverTimedOut);
    EXPECT_EQ(serverExit, 0) << log;

    // The part's array outlives the process: the file holds the code.
    const std::string array = testsupport::ReadText(flashFile);
    ASSERT_EQ(array.size(), 2u << 20);
    std::ifstream in(elf, std::ios::binary);
    EXPECT_EQ(static_cast<unsigned char>(array[0x20]), 0xFE) << "the end marker B . (0xEAFFFFFE) at 0x20";
    EXPECT_EQ(static_cast<unsigned char>(array[0x23]), 0xEA);
    EXPECT_EQ(static_cast<unsigned char>(array[0x4000]), 0xFF) << "the next sector stays erased";
}

}  // namespace
