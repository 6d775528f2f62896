// What a program reads through semihosting is its own memory, not the
// tool's patterns: a program with its vectors in RAM writes the 16 bytes at
// 0 to the console (SYS_WRITE) while the SWI catch sits on 0x08 and a user
// breakpoint on 0x04, and the console gets the instructions of its image.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/read_text.h"
#include "process.h"
#include "sim_env.h"

namespace {

namespace fs = std::filesystem;

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr int kTimeoutMs = 120000;
constexpr std::size_t kVectorBytes = 16;

TEST(SemihostReads, TheProgramSeesItsOwnWordsUnderTheToolsPatterns) {
    const std::string image = testsupport::ReadText(kFirmware + "/semihost_vectors.bin");
    ASSERT_GE(image.size(), kVectorBytes);
    const std::string vectors = image.substr(0, kVectorBytes);
    ASSERT_EQ(vectors.find("\xBE\xBE"), std::string::npos) << "the image itself holds the pattern";
    e2e::ProcessResult r = e2e::RunProcess(
        {kCli, "--sim", "--no-progress", "--semihosting", "attach", "download", kFirmware + "/semihost_vectors.elf",
         "break", "0x4", "break", "0x20", "run", "wait", "mem", "0x0", "16"},
        e2e::SimBoard(), kTimeoutMs);
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::size_t running = r.out.find("running\n");
    ASSERT_NE(running, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(running + 8, kVectorBytes), vectors) << r.out;
    EXPECT_NE(r.out.find("halted at 0x00000020 (breakpoint)"), std::string::npos) << r.out;
    // The user's own view of memory shows the patterns where they are.
    EXPECT_NE(r.out.find("00000000: 08 00 00 ea be be be be  be be be be"), std::string::npos) << r.out;
}

}  // namespace
