// arm7jtag against the simulated target: whole sessions on the command
// line, checked by what they print of the target, and by their exit codes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>

#include "firmware/known_values.h"
#include "process.h"
#include "sim_env.h"

namespace {

const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kFirmware = A7_FIRMWARE_DIR;
constexpr int kTimeoutMs = 60000;

e2e::ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {kCli, "--sim", "--no-progress"});
    return e2e::RunProcess(args, e2e::SimBoard(), kTimeoutMs);
}

std::string Fw(const std::string& name) { return kFirmware + "/" + name + ".elf"; }

// The value printed for register name, at its n-th appearance.
std::uint32_t Register(const std::string& out, const std::string& name, int n = 0) {
    std::regex re("(^|\\s)" + name + "\\s+0x([0-9a-f]{8})");
    auto it = std::sregex_iterator(out.begin(), out.end(), re);
    for (int i = 0; i < n && it != std::sregex_iterator(); ++i) ++it;
    if (it == std::sregex_iterator()) {
        ADD_FAILURE() << "no register " << name << " in:\n" << out;
        return 0xDEADDEAD;
    }
    return static_cast<std::uint32_t>(std::stoul((*it)[2].str(), nullptr, 16));
}

// Little-endian words of the dump line at address.
std::vector<std::uint32_t> DumpWords(const std::string& out, std::uint32_t address) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%08x:", address);
    std::size_t at = out.find(prefix);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no dump line " << prefix << " in:\n" << out;
        return {};
    }
    std::string line = out.substr(at + 9, out.find('|', at) - at - 9);
    std::vector<std::uint8_t> bytes;
    std::regex byte("[0-9a-f]{2}");
    for (auto it = std::sregex_iterator(line.begin(), line.end(), byte); it != std::sregex_iterator(); ++it)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(it->str(), nullptr, 16)));
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
        words.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                        static_cast<std::uint32_t>(bytes[i + 3]) << 24);
    return words;
}

struct CallLoop {
    const char* program;
    const char* breakFlag;  // "" software, "--hw" hardware
    std::uint32_t add4;     // where the core stops
    bool thumb;
};

class CliCallLoop : public testing::TestWithParam<CallLoop> {};

TEST_P(CliCallLoop, StopsInAdd4ThenRunsToTheEndWithTheKnownResult) {
    const CallLoop& p = GetParam();
    std::vector<std::string> args = {"attach", "download", Fw(p.program), "--verify", "break", "add4"};
    if (*p.breakFlag) args.push_back(p.breakFlag);
    for (const char* a : {"run", "wait", "--timeout", "20000", "regs", "clear", "add4", "break", "done"})
        args.push_back(a);
    if (*p.breakFlag) args.push_back(p.breakFlag);
    for (const char* a : {"run", "wait", "--timeout", "30000", "mem", "0xf0000", "12", "sysdown"}) args.push_back(a);
    e2e::ProcessResult r = Cli(args);
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;

    char stop[64];
    std::snprintf(stop, sizeof stop, "halted at 0x%08x (breakpoint)", p.add4);
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;
    std::snprintf(stop, sizeof stop, "halted at 0x%08x (breakpoint)", fw::kDoneAddr);
    EXPECT_NE(r.out.find(stop), std::string::npos) << r.out;
    // The first call: add4(0, 0, C, D).
    EXPECT_EQ(Register(r.out, "r0"), 0u);
    EXPECT_EQ(Register(r.out, "r1"), 0u);
    EXPECT_EQ(Register(r.out, "r2"), fw::kCallLoopC);
    EXPECT_EQ(Register(r.out, "r3"), fw::kCallLoopD);
    EXPECT_EQ(Register(r.out, "pc"), p.add4);
    EXPECT_EQ((Register(r.out, "cpsr") & FW_PSR_T) != 0, p.thumb);
    std::vector<std::uint32_t> result = DumpWords(r.out, fw::kResultAddr);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], fw::kCallLoopSum);
    EXPECT_EQ(result[1], fw::kCallLoopCount);
    EXPECT_EQ(result[2], fw::kCallLoopLast);
    EXPECT_NE(r.out.find("system down"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Programs, CliCallLoop,
                         testing::Values(CallLoop{"call_loop_arm", "", 0x104, false},
                                         CallLoop{"call_loop_thumb", "", 0x104, true},
                                         CallLoop{"call_loop_thumb", "--hw", 0x104, true}),
                         [](const auto& info) {
                             return std::string(info.param.program) + (*info.param.breakFlag ? "_hw" : "_sw");
                         });

TEST(Cli, RawBinaryLoadsAtTheGivenAddressAndRunsToABreakByAddress) {
    char done[16];
    std::snprintf(done, sizeof done, "0x%x", fw::kDoneAddr);
    e2e::ProcessResult r = Cli({"attach", "download", kFirmware + "/call_loop_arm.bin", "--address", "0", "--verify",
                                "break", done, "run", "wait", "--timeout", "30000", "mem", "0xf0000", "12"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(", verified"), std::string::npos) << r.out;
    std::vector<std::uint32_t> result = DumpWords(r.out, fw::kResultAddr);
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], fw::kCallLoopSum);
    EXPECT_EQ(result[1], fw::kCallLoopCount);
}

TEST(Cli, RegisterWriteAndMemoryWriteReachTheTarget) {
    std::string file = testing::TempDir() + "cli_pattern.bin";
    {
        std::ofstream f(file, std::ios::binary);
        for (int i = 0; i < 300; ++i) f.put(static_cast<char>(i * 7));
    }
    e2e::ProcessResult r = Cli({"attach", "reg", "r5", "0x12345678", "reg", "r5", "reg", "sp_usr", "write", "0x2001",
                                file, "--verify", "mem", "0x2000", "16"});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(Register(r.out, "r5"), 0x12345678u);
    std::vector<std::uint32_t> w = DumpWords(r.out, 0x2000);
    ASSERT_EQ(w.size(), 4u);
    // Byte 0x2000 was not written; 0x2001 onwards holds the file (i * 7).
    EXPECT_EQ(w[0] & 0xFFFFFF00u, 0x0E070000u);
    EXPECT_EQ(w[1], 0x2A231C15u);
}

struct Failure {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* message;
    bool targetUntouched;  // refused before the session began
};

TEST(Cli, FailuresPrintAClearMessageAndExitNonZero) {
    std::string bad = testing::TempDir() + "cli_truncated.elf";
    {
        std::ifstream in(Fw("call_loop_arm"), std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(all.size(), 200u);
        std::ofstream(bad, std::ios::binary) << all.substr(0, 200);
    }
    const Failure cases[] = {
        {"bad address", {"attach", "mem", "0xZZ", "4"}, 2, "0xZZ is not an address", true},
        {"range past the end", {"attach", "mem", "0xfffffff0", "64"}, 2, "runs past 0xffffffff", true},
        {"unknown register", {"attach", "reg", "r99"}, 1, "invalid parameters are used", false},
        {"missing file", {"attach", "download", "/nonexistent/fw.elf"}, 2, "cannot open /nonexistent/fw.elf", true},
        {"malformed ELF", {"attach", "download", bad, "--verify"}, 2, "bad ELF file", true},
        {"unknown symbol", {"attach", "download", Fw("call_loop_arm"), "break", "nosuch"}, 2, "no symbol nosuch", true},
        {"odd breakpoint", {"attach", "break", "0x103"}, 1, "invalid parameters are used", false},
        // Memory the tool does not know as ROM that keeps the pattern out
        // (here the library's memory map): the library's read-back refuses
        // the breakpoint and the tool points at the hardware unit.
        {"software breakpoint where writes do not land",
         {"attach", "map", "add", "0x200000", "0x1000", "ro", "break", "0x200000"},
         1,
         "break: the memory at 0x00200000 did not take the breakpoint pattern (ROM or flash?): some errors occur  "
         "when writing bus; use break --hw 0x00200000",
         false},
        // Two hardware units: the third breakpoint moves neither away.
        {"third hardware breakpoint",
         {"attach", "break", "0x100", "--hw", "break", "0x200", "--hw", "break", "0x300", "--hw"},
         1,
         "both watchpoint units are in use",
         false},
        {"unknown bank", {"attach", "regs", "xyz"}, 2, "unknown bank xyz", true},
        {"timeout not a number",
         {"attach", "wait", "--timeout", "abc"},
         2,
         "'abc' is not a number of milliseconds",
         true},
        {"unknown simulator option", {"--sim-opt", "colour=red", "info"}, 2, "unknown key colour", true},
        {"malformed simulator option", {"--sim-opt", "ram=0:zz", "info"}, 2, "bad value for ram: 0:zz", true},
        {"registers before attach", {"regs"}, 1, "status error", false},
        // Attached to the default board, the core is in abort mode (it ran
        // through empty RAM into the abort vector): no zeros as data.
        // clang-format off
        {"unmapped memory", {"attach", "mem", "0x200000", "16"}, 1, "some errors occur  when reading bus", false},
        {"unknown subcommand argument", {"attach", "run", "--fast"}, 2, "run:", true},
        // clang-format on
        {"still running",
         {"attach", "download", Fw("regs_arm"), "run", "wait", "--timeout", "300"},
         1,
         "still running after 300 ms",
         false},
    };
    for (const Failure& c : cases) {
        e2e::ProcessResult r = Cli(c.args);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        if (c.targetUntouched) {
            EXPECT_EQ(r.out, "") << c.name << ": the session ran";
        }
    }
}

// An attach that cannot stop the core: with nothing mapped at the vectors
// every fetch aborts, and the attach's stop (a breakpoint on the next fetch)
// never takes; the tool says what may be wrong when the target answers on
// the chain, and only then.
TEST(Cli, AFailedAttachHintsAtTheVectorsWhenTheTargetAnswers) {
    const std::string kHint = "hint: the target answers, but its core did not stop: nothing may be mapped at the "
                              "exception vectors";
    const struct {
        const char* option;
        bool hint;
    } cases[] = {{"ram=0x40000000:0x8000", true}, {"fault=tdo-low", false}};
    for (const auto& c : cases) {
        e2e::ProcessResult r = Cli({"--sim-opt", c.option, "attach"});
        EXPECT_EQ(r.exitCode, 1) << c.option << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("attach: target not found, please check power and hardware connection"),
                  std::string::npos)
            << c.option << ": " << r.err;
        EXPECT_EQ(r.err.find(kHint) != std::string::npos, c.hint) << c.option << ": " << r.err;
    }
}

// Files larger than a 32-bit target can use, or than this host can hold, are
// refused like any bad argument: before the target is touched, exit 2.
TEST(Cli, FilesTooLargeAreRefusedBeforeTheSession) {
    const std::string huge = testing::TempDir() + "cli_huge.bin";
    ASSERT_TRUE(e2e::MakeSparseFile(huge, 5ull << 30));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"attach", "download", huge}, {"attach", "write", "0", huge}}) {
        e2e::ProcessResult r = Cli(args);
        EXPECT_EQ(r.exitCode, 2) << args[1] << ": " << r.err;
        EXPECT_NE(r.err.find("too large"), std::string::npos) << args[1] << ": " << r.err;
        EXPECT_EQ(r.out, "") << args[1] << ": the session ran";
    }
    std::remove(huge.c_str());
#if !defined(__SANITIZE_ADDRESS__)
    // The address space limited below the file's size: reading it fails.
    const std::string big = testing::TempDir() + "cli_big_sparse.bin";
    ASSERT_TRUE(e2e::MakeSparseFile(big, 600ull << 20));
    for (const char* step : {"download", "write"}) {
        std::vector<std::string> argv = {kCli, "--sim", "--no-progress", "attach", step};
        if (std::string(step) == "write") argv.push_back("0");
        argv.push_back(big);
        e2e::ProcessResult r = e2e::RunProcess(e2e::WithMemoryLimit(argv, 400 << 10), e2e::SimBoard(), kTimeoutMs);
        EXPECT_EQ(r.exitCode, 2) << step << ": " << r.err;
        EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << step << ": " << r.err;
    }
    std::remove(big.c_str());
#endif
}

// An image named in the board's settings that does not load stops the
// first open, with the reason on stderr, instead of an empty board.
// Every key of the simulated board's table is a --sim-opt.
TEST(Cli, EveryBoardKeyIsASimulatorOption) {
    for (const char* option : {"wait=2", "realtime=0"}) {
        e2e::ProcessResult r = Cli({"--sim-opt", option, "attach"});
        EXPECT_EQ(r.exitCode, 0) << option << ": " << r.err;
        EXPECT_NE(r.out.find("attached"), std::string::npos) << option << ": " << r.out;
    }
}

TEST(Cli, AnImageThatDoesNotLoadFailsTheOpen) {
    const std::string ini = testing::TempDir() + "cli_bad_image.ini";
    std::ofstream(ini) << "image=/nonexistent/arm7jtag/missing.elf\n";
    e2e::ProcessResult r =
        e2e::RunProcess({kCli, "--sim", "--no-progress", "attach"}, {{"ARM7SIM_INI", ini}}, kTimeoutMs);
    std::remove(ini.c_str());
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("missing.elf"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("arm7jtag: open lpt1"), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("attached"), std::string::npos) << r.out;
}

TEST(Cli, MemoryMapKeepsReadsOutOfAWriteOnlyRegion) {
    e2e::ProcessResult r =
        Cli({"attach", "map", "add", "0x1000", "0x1000", "wo", "map", "list", "mem", "0x1800", "16"});
    EXPECT_EQ(r.exitCode, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("01    0x00001000    0x00001000    -W\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("00001800:"), std::string::npos) << "a blocked read was dumped";
}

TEST(Cli, CtrlCStopsABackgroundTransferThroughTheLibrary) {
    std::string file = testing::TempDir() + "cli_big.bin";
    {
        std::ofstream f(file, std::ios::binary);
        for (int i = 0; i < (512 << 10); ++i) f.put(static_cast<char>(i ^ (i >> 8)));
    }
    e2e::BackgroundProcess cli;
    ASSERT_TRUE(cli.Start({kCli, "--sim", "attach", "write", "0x10000", file, "--verify", "mem", "0x10000", "16"},
                          e2e::SimBoard()));
    // The progress bar's first words: the job runs in the library's worker.
    ASSERT_TRUE(cli.WaitForError("write:", 20000)) << cli.ErrorOutput();
    cli.Signal(SIGINT);
    EXPECT_TRUE(e2e::EndsWith(cli, 130, 20000));
    EXPECT_NE(cli.ErrorOutput().find("write interrupted"), std::string::npos) << cli.ErrorOutput();
    EXPECT_EQ(cli.Output().find("wrote"), std::string::npos) << "the write was reported done";
    EXPECT_EQ(cli.Output().find("00010000:"), std::string::npos) << "the session went on after the break";
}

TEST(Cli, InfoNamesTheLibraryAndItsState) {
    e2e::ProcessResult r = Cli({"info", "attach", "info"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("processor  Arm7tdmi"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("version    V1.2"), std::string::npos);
    EXPECT_NE(r.out.find("0x00020011"), std::string::npos) << "open, not attached";
    EXPECT_NE(r.out.find("0x00030001 (DBGACK 1, ARM state, session 0x300"), std::string::npos) << r.out;
}

}  // namespace
