// GDB reads memory as the program holds it wherever the bridge has put a
// pattern: GDB's own breakpoints (GDB keeps no copy of what a Z0 breakpoint
// replaced, so with "breakpoint always-inserted" its reads must show the
// instruction) and the semihosting catch on the SWI vector. The judge is
// gdb-multiarch: the program's SYS_WRITE of its vectors (GDB reads the
// buffer itself), x/4xw and compare-sections (qCRC) against the ELF file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/common/read_text.h"
#include "gdb_bridge.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr std::size_t kVectorBytes = 16;

TEST(GdbReads, ShowTheProgramsWordsUnderBreakpointsAndTheSwiCatch) {
    const std::string image = testsupport::ReadText(kFirmware + "/semihost_vectors.bin");
    ASSERT_GE(image.size(), kVectorBytes);
    e2e::BackgroundProcess server;
    std::string line;
    const std::string port = e2egdb::StartBridge(server, {"--semihosting"}, &line);
    ASSERT_FALSE(port.empty()) << line << server.ErrorOutput();
    const fs::path script = fs::path(testing::TempDir()) / "gdb_semihost_reads.gdb";
    const auto [gdb, all, serverExit, serverTimedOut] =
        e2egdb::RunGdbWith(server, port,
                           {.path = script.string(),
                            .body = R"(load
set breakpoint always-inserted on
break *0x4
break *0x20
continue
x/4xw 0
compare-sections .text
detach
)",
                            .elf = kFirmware + "/semihost_vectors.elf"});
    ASSERT_FALSE(gdb.timedOut) << gdb.out << gdb.err;
    // The program's console bytes, as GDB read them for its SYS_WRITE (a
    // batch GDB writes the target's console to its standard error).
    EXPECT_NE(all.find(image.substr(0, kVectorBytes)), std::string::npos) << all << server.ErrorOutput();
    EXPECT_EQ(all.find("\xBE\xBE\xBE\xBE"), std::string::npos) << all;
    char words[80];
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(image[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(image[at + 1])) << 8 |
               static_cast<unsigned>(static_cast<unsigned char>(image[at + 2])) << 16 |
               static_cast<unsigned>(static_cast<unsigned char>(image[at + 3])) << 24;
    };
    std::snprintf(words, sizeof words, "0x%08x\t0x%08x\t0x%08x\t0x%08x", word(0), word(4), word(8), word(12));
    EXPECT_NE(all.find(words), std::string::npos) << words << "\n" << all;
    EXPECT_NE(all.find("Section .text, range 0x0 -- 0x"), std::string::npos) << all;
    EXPECT_EQ(all.find("MIS-MATCHED"), std::string::npos) << all;
    EXPECT_NE(all.find("matched."), std::string::npos) << all;
}

}  // namespace
