// arm7jtag --semihosting on the simulated target: newlib's rdimon program
// (linked with newlib's rdimon library, ARM and Thumb) prints, writes a file and
// reads it back, and ends with its own status; its files stay inside the
// semihosting folder; the corpus's own SWI programs still reach their own
// handlers; the vectors may be RAM (a software breakpoint catches the SWI)
// or read-only (the hardware unit does).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/common/fresh_folder.h"
#include "tests/common/hello_program.h"
#include "tests/common/read_text.h"
#include "process.h"
#include "sim_env.h"

namespace {

namespace fs = std::filesystem;

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr int kTimeoutMs = 120000;
namespace hello = testsupport::hello;

std::string Fw(const std::string& name) { return kFirmware + "/" + name + ".elf"; }

e2e::ProcessResult Cli(std::vector<std::string> args, e2e::Env env = e2e::SimBoard()) {
    args.insert(args.begin(), {kCli, "--sim", "--no-progress"});
    return e2e::RunProcess(args, env, kTimeoutMs);
}

// A fresh, empty folder for one test's files.
fs::path Folder(const std::string& name) { return testsupport::FreshFolder("semihost_" + name); }

void ExpectRdimonRun(const e2e::ProcessResult& r, const fs::path& root) {
    EXPECT_EQ(r.exitCode, hello::kExitStatus) << r.out << r.err;
    EXPECT_EQ(hello::LinesInOrder(r.out), hello::kLines) << r.out << r.err;
    EXPECT_NE(r.out.find("program exited with status 7"), std::string::npos) << r.out;
    EXPECT_EQ(testsupport::ReadText(root / hello::kFileName), hello::kFileText);
}

struct Board {
    const char* name;
    const char* program;
    bool romVectors;  // the vectors read-only: the hardware unit catches the SWI
};

class RdimonProgram : public testing::TestWithParam<Board> {};

TEST_P(RdimonProgram, PrintsWritesAndReadsItsFileAndExitsWithItsStatus) {
    const Board& b = GetParam();
    fs::path root = Folder(b.name);
    e2e::Env env = e2e::SimBoard();
    if (b.romVectors) {
        // Boot ROM (all zeros) at 0, RAM from 0x1000 for the program at 0x8000.
        env = {{"ARM7SIM_INI", "/dev/null"},
               {"ARM7SIM_RAM", "0x1000:0xFF000"},
               {"ARM7SIM_ROM", "0x0:0x1000,0xFFFFF000:0x1000"}};
    }
    // After the program's end a reset takes the catch away: the vector
    // holds its own word again (zero: the program installs no vectors).
    e2e::ProcessResult r = Cli({"--semihosting", "--semihosting-root", root.string(), "attach", "download",
                                Fw(b.program), "run", "wait", "reset", "mem", "0x8", "4"},
                               env);
    ExpectRdimonRun(r, root);
    EXPECT_NE(r.out.find("00000008: 00 00 00 00"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Boards, RdimonProgram,
                         testing::Values(Board{"arm_ram_vectors", "semihost_hello", false},
                                         Board{"thumb_ram_vectors", "semihost_hello_thumb", false},
                                         Board{"arm_rom_vectors", "semihost_hello", true},
                                         Board{"thumb_rom_vectors", "semihost_hello_thumb", true}),
                         [](const testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

// The program asks for names that lead out of the folder: by "..", by an
// absolute name, through a link to a folder outside and through a dangling
// link. Each is refused with EACCES (13), nothing appears outside, and the
// program still ends normally.
TEST(Semihosting, FilesStayInsideTheSemihostingFolder) {
    fs::path base = Folder("escape");
    fs::path root = base / "root";
    fs::path outside = base / "outside";
    fs::create_directories(root / "sub");
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, root / "link_out");
    fs::create_symlink(outside / "dangling_target", root / "dangling");
    const std::string outsideName = "/tmp/semihost_escape.txt";
    fs::remove(outsideName);

    e2e::ProcessResult r =
        Cli({"--semihosting", "--semihosting-root", root.string(), "--semihosting-cmdline", "semihost_hello escape",
             "attach", "download", Fw("semihost_hello_thumb"), "run", "wait"});
    ExpectRdimonRun(r, root);
    for (const char* name : {"../semihost_escape.txt", "/tmp/semihost_escape.txt", "sub/../../semihost_escape.txt",
                             "link_out/semihost_escape.txt", "dangling"})
        EXPECT_NE(r.out.find(std::string("open ") + name + ": refused errno 13"), std::string::npos) << name << "\n"
                                                                                                     << r.out;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(base / "semihost_escape.txt"));
    EXPECT_FALSE(fs::exists(outsideName));
    EXPECT_NE(r.err.find("semihosting: SYS_OPEN"), std::string::npos) << r.err;
}

// The dump line of `mem ADDR LEN` at address, as words.
std::vector<std::uint32_t> Words(const std::string& out, std::uint32_t address, int count) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x: ", address);
    std::vector<std::uint32_t> words;
    std::size_t at = out.find(prefix);
    if (at == std::string::npos) return words;
    std::istringstream line(out.substr(at + 10, 49));
    std::vector<unsigned> bytes;
    std::string b;
    while (line >> b && bytes.size() < 16) bytes.push_back(static_cast<unsigned>(std::stoul(b, nullptr, 16)));
    for (int i = 0; i < count && 4 * i + 3 < static_cast<int>(bytes.size()); ++i)
        words.push_back(bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 | bytes[4 * i + 3] << 24);
    return words;
}

// The corpus's SWI programs use their own handler (SWIs from SVC, system
// and user mode, ARM and Thumb): with semihosting on, each of those SWIs
// is passed to the program's vector, and the result block is the one of a
// run without semihosting.
TEST(Semihosting, OtherSwisReachTheProgramsOwnHandler) {
    constexpr std::uint32_t kResult = 0xF0000;
    for (const char* program : {"swi", "thumb_swi"}) {
        std::vector<std::string> run = {"attach", "download", Fw(program), "break",   "0x20",
                                        "run",    "wait",     "mem",       "0xf0000", "16"};
        e2e::ProcessResult plain = Cli(run);
        ASSERT_EQ(plain.exitCode, 0) << plain.out << plain.err;
        // The catch sat on the vector all the while (the pattern is still
        // there at the stop), so every SWI went through it.
        std::vector<std::string> served = run;
        served.insert(served.begin(), "--semihosting");
        served.insert(served.end(), {"mem", "0x8", "4"});
        e2e::ProcessResult r = Cli(served);
        ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
        std::vector<std::uint32_t> expected = Words(plain.out, kResult, 4);
        ASSERT_EQ(expected.size(), 4u) << plain.out;
        EXPECT_EQ(Words(r.out, kResult, 4), expected) << program << "\n" << r.out;
        EXPECT_NE(r.out.find("halted at 0x00000020 (breakpoint)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("00000008: be be be be"), std::string::npos) << r.out;
    }
}

// Bad options are refused before the target is touched.
TEST(Semihosting, BadOptionsAreRefused) {
    e2e::ProcessResult r = Cli({"--semihosting", "--semihosting-root", "/nonexistent/folder", "attach"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("is not a folder"), std::string::npos) << r.err;
    r = Cli({"--semihosting", "--semihosting-memory", "0x1000", "attach"});
    EXPECT_EQ(r.exitCode, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("--semihosting-memory"), std::string::npos) << r.err;
}

}  // namespace
