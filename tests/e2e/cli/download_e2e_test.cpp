// arm7jtag's download and write on the simulated target: what they put into
// memory is read back by default, so memory that ignores writes (ROM) fails
// the step naming the first byte that differs; --no-verify skips it. Intel
// HEX and S-records (made by the ARM toolchain's objcopy) load by their own
// addresses and run as the ELF they were made from does; a bad record is
// refused with its line before anything runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "base/file_bytes.h"
#include "firmware/known_values.h"
#include "process.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
const std::string kObjcopy = A7_ARM_OBJCOPY;
constexpr int kTimeoutMs = 60000;
constexpr std::uint8_t kWritten = 0xA5;

e2e::ProcessResult Cli(std::vector<std::string> args, const e2e::Env& env) {
    args.insert(args.begin(), {kCli, "--sim", "--no-progress"});
    return e2e::RunProcess(args, env, kTimeoutMs);
}

// ROM (all zeros, bus writes ignored) at 0, where the program links; RAM
// above it.
const e2e::Env kRomAtZero = {{"ARM7SIM_INI", "/dev/null"},
                             {"ARM7SIM_RAM", "0x100000:0x100000"},
                             {"ARM7SIM_ROM", "0x0:0x80000,0xFFFFF000:0x1000"}};
const e2e::Env kRamBoard = e2e::SimBoard();
// RAM up to 0x8000, ROM from there.
const e2e::Env kRomAbove = {{"ARM7SIM_INI", "/dev/null"},
                            {"ARM7SIM_RAM", "0x0:0x8000"},
                            {"ARM7SIM_ROM", "0x8000:0x1000,0xFFFFF000:0x1000"}};

std::string BytesFile(const std::string& name, std::size_t n) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << std::string(n, static_cast<char>(kWritten));
    return path;
}

std::string Hex2(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02x", v);
    return b;
}

struct VerifyCase {
    const char* name;
    const e2e::Env* board;
    std::vector<std::string> args;  // after attach; "@bin" and "@elf" stand for the program's files
    int exitCode;
    std::string out;  // a line stdout must hold ("" none)
    std::string err;  // a text stderr must hold ("" none)
};

const std::string kProgram = "regs_arm";
const std::string kElf = kFirmware + "/" + kProgram + ".elf";
const std::string kBin = kFirmware + "/" + kProgram + ".bin";

std::vector<VerifyCase> VerifyCases() {
    const std::string size = std::to_string(std::ifstream(kBin, std::ios::ate | std::ios::binary).tellg());
    return {
        // An ELF segment in memory the board calls ROM is refused before
        // anything is written, with or without the read-back.
        {"download_into_rom", &kRomAtZero, {"download", kElf}, 1, "",
         "download: the segment at 0x00000000 (" + size + " bytes) is in ROM at 0x00000000, which cannot be written"},
        {"download_into_rom_unverified", &kRomAtZero, {"download", kElf, "--no-verify"}, 1, "",
         "is in ROM at 0x00000000, which cannot be written"},
        {"download_into_ram", &kRamBoard, {"download", kElf}, 0,
         "loaded " + size + " bytes at 0x00000000, verified", ""},
        {"raw_download_into_rom", &kRomAtZero, {"download", kBin, "--address", "0"}, 1, "",
         "is in ROM at 0x00000000, which cannot be written"},
        // The write command sends bytes wherever it is told: the read-back
        // finds the part that ROM kept out.
        {"write_across_into_rom", &kRomAbove, {"write", "0x7fe0", BytesFile("verify_64.bin", 64)}, 1, "",
         "write: verify failed at 0x00008000: the target holds 0x00, " + Hex2(kWritten) + " was sent"},
        {"write_across_into_rom_unverified", &kRomAbove,
         {"write", "0x7fe0", BytesFile("verify_64.bin", 64), "--no-verify"}, 0, "wrote 64 bytes at 0x00007fe0\n", ""},
        {"write_into_ram", &kRamBoard, {"write", "0x10001", BytesFile("verify_7.bin", 7)}, 0,
         "wrote 7 bytes at 0x00010001, verified\n", ""},
        {"both_flags", &kRamBoard, {"download", kElf, "--verify", "--no-verify"}, 2, "", "excludes"},
    };
}

class DefaultVerify : public testing::TestWithParam<VerifyCase> {};

TEST_P(DefaultVerify, ReadsBackWhatWasWrittenAndNamesTheFirstDifference) {
    const VerifyCase& c = GetParam();
    std::vector<std::string> args = {"attach"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    e2e::ProcessResult r = Cli(args, *c.board);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_TRUE(c.out.empty() || r.out.find(c.out) != std::string::npos) << c.out << " not in:\n" << r.out;
    EXPECT_TRUE(c.err.empty() || r.err.find(c.err) != std::string::npos) << c.err << " not in:\n" << r.err;
    EXPECT_TRUE(c.exitCode != 1 || r.out.find(", verified") == std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultVerify, testing::ValuesIn(VerifyCases()),
                         [](const testing::TestParamInfo<VerifyCase>& i) { return std::string(i.param.name); });

// ---- text records ------------------------------------------------------------

std::string Objcopy(const std::string& elf, const std::vector<std::string>& flags, const std::string& out) {
    std::vector<std::string> argv = {kObjcopy};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.insert(argv.end(), {elf, testing::TempDir() + out});
    e2e::ProcessResult r = e2e::RunProcess(argv, {}, kTimeoutMs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return testing::TempDir() + out;
}

// The program's run from download to its end marker, as the CLI prints it
// from the first "entry point" line on.
std::string RunToDone(const std::string& file) {
    char done[16];
    std::snprintf(done, sizeof done, "0x%x", fw::kDoneAddr);
    e2e::ProcessResult r = Cli({"attach", "download", file, "break", done, "run", "wait", "--timeout", "30000",
                                "regs", "mem", "0xf0000", "12"},
                               e2e::SimBoard());
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    const std::size_t at = r.out.find("entry point");
    EXPECT_NE(at, std::string::npos) << r.out;
    return at == std::string::npos ? r.out : r.out.substr(at);
}

TEST(TextRecords, RunAsTheElfTheyWereMadeFrom) {
    const std::string elf = kFirmware + "/call_loop_thumb.elf";
    const std::string fromElf = RunToDone(elf);
    for (const auto& [flags, name] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"-O", "ihex"}, "call_loop.hex"}, {{"-O", "srec"}, "call_loop.srec"},
             {{"-O", "srec", "--srec-forceS3"}, "call_loop.s3"}}) {
        const std::string file = Objcopy(elf, flags, name);
        EXPECT_EQ(RunToDone(file), fromElf) << name;
    }
}

TEST(TextRecords, BringTheirOwnAddressesAndBadOnesAreRefusedBeforeAnythingRuns) {
    const std::string hex = Objcopy(kFirmware + "/call_loop_arm.elf", {"-O", "ihex"}, "own_address.hex");
    e2e::ProcessResult r = Cli({"attach", "download", hex, "--address", "0x40000000"}, e2e::SimBoard());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("is Intel HEX and loads by its own addresses; --address is for raw binaries"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");

    std::ifstream in(hex);
    std::string text, line;
    for (int n = 1; std::getline(in, line); ++n) text += (n == 2 ? line.substr(0, 9) + "G" + line.substr(10) : line) + "\n";
    const std::string bad = testing::TempDir() + "bad_digit.hex";
    std::ofstream(bad) << text;
    r = Cli({"attach", "download", bad}, e2e::SimBoard());
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("download: " + bad + ": Intel HEX line 2: bad hex digit 'G' in column 10"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

}  // namespace
