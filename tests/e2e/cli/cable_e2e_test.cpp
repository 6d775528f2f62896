// arm7jtag on each plain cable kind and on a chain, as a user sets it up:
// the program and the simulated library copied into a folder of their own
// beside an lpt.ini that names the cable (or the chain), the board answering
// as that cable. A write and a dump through the whole stack, and the reset
// command; the board's state read afterwards from its dump file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process.h"
#include "sim_env.h"
#include "tests/common/fresh_folder.h"

namespace {

namespace fs = std::filesystem;
const std::string kCli = ARM7JTAG_CLI_EXE;
const std::string kSimLibrary = ARM7JTAG_SIM_LIBRARY;
constexpr int kTimeoutMs = 60000;

struct CableSetup {
    const char* name;
    const char* ini;  // lpt.ini
    const char* key;  // the board's matching setting
    const char* value;
    const char* resetHalt;  // what reset --halt prints: the form the cable allows
};

constexpr const char* kLine = "nSRST pulsed: core and board reset, ";
constexpr const char* kNoLine = "no reset line: ";

class CableCli : public testing::TestWithParam<CableSetup> {};

TEST_P(CableCli, WritesReadsAndResetsThroughTheWholeStack) {
    const CableSetup& s = GetParam();
    const fs::path dir = testsupport::FreshFolder(std::string("cable_cli_") + s.name);
    fs::copy_file(kCli, dir / fs::path(kCli).filename());
    fs::copy_file(kSimLibrary, dir / ARM7JTAG_SIM_LIBRARY_NAME);  // the name the tool looks for beside itself
    std::ofstream(dir / "lpt.ini") << s.ini;
    const std::string data = (dir / "data.bin").string();
    {
        std::ofstream f(data, std::ios::binary);
        for (int i = 0; i < 64; ++i) f.put(static_cast<char>(0x40 + i));
    }
    const std::string dump = (dir / "board").string();
    e2e::Env env = e2e::SimBoard();
    env.push_back({s.key, s.value});
    env.push_back({"ARM7SIM_DUMP", dump});
    const e2e::ProcessResult r =
        e2e::RunProcess({(dir / fs::path(kCli).filename()).string(), "--sim", "--no-progress", "attach", "write",
                         "0x2000", data, "--verify", "mem", "0x2000", "8", "reset", "reg", "cpsr", "reset",
                         "--halt", "reg", "pc"},
                        env, kTimeoutMs);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("00002000: 40 41 42 43 44 45 46 47"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("reset: ") + s.resetHalt + "halted at the reset vector 0x00000000"),
              std::string::npos)
        << r.out;
    // The board as the tool left it: the bytes in memory, the TAP parked.
    std::ifstream state(dump);
    const std::string text((std::istreambuf_iterator<char>(state)), {});
    EXPECT_NE(text.find("tap Test-Logic-Reset\n"), std::string::npos) << text;
    std::ifstream ram(dump + ".ram", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(ram)), {});
    ASSERT_GT(bytes.size(), 0x2040u);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bytes[0x2000 + i], static_cast<char>(0x40 + i)) << i;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Setups, CableCli,
                         testing::Values(CableSetup{"wiggler", "cable=wiggler\n", "ARM7SIM_CABLE", "wiggler", kLine},
                                         CableSetup{"arm_jtag", "cable=arm-jtag\n", "ARM7SIM_CABLE", "arm-jtag", kLine},
                                         CableSetup{"dlc5", "cable=dlc5\n", "ARM7SIM_CABLE", "dlc5", kNoLine},
                                         CableSetup{"chain", "chain=8:0x1234567f,arm,5\n", "ARM7SIM_CHAIN",
                                                    "8:0x1234567f,arm,5:0x0a0b0c0d", kNoLine}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
