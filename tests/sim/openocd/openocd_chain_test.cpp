// OpenOCD on a simulated board whose JTAG chain holds an 8-bit-IR device
// beside the ARM7TDMI, in both orders: OpenOCD's own chain examination and
// ARM7TDMI support judge the simulator's chain (scan_chain, halt, memory,
// load and verify, a breakpoint). And OpenOCD's reset over the reset line
// (reset_config srst_only): the board's nSRST as remote-bitbang drives it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "bitbang_server.h"
#include "firmware/known_values.h"
#include "sim/mem/image.h"
#include "tests/common/openocd_config.h"

namespace {

const std::string kFirmwareDir = A7_FIRMWARE_DIR;
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
constexpr int kOpenocdSeconds = 60;
constexpr int kServerSeconds = 90;

const char kOtherTap[] = "jtag newtap other tap -irlen 8 -expected-id 0x1234567f\n";

struct Order {
    const char* name;
    const char* chain;  // arm7sim-bitbang's --chain
    bool otherFirst;    // declared first to OpenOCD: the device nearest TDO
};

class ChainOrder : public testing::TestWithParam<Order> {};

// The spin loop's address in regs_arm.elf.
std::uint32_t Spin() {
    auto bytes = sim::ReadFileBytes(kFirmwareDir + "/regs_arm.elf");
    sim::ElfImage image;
    if (!bytes || sim::ParseElf(*bytes, image) != sim::ImageError::None) return 0xFFFFFFFF;
    return image.Symbol("spin").value_or(0xFFFFFFFF);
}

std::string RunOpenocd(int port, bool otherFirst, const std::string& commands) {
    using namespace openocd_config;
    const std::string config = Adapter(port) + (otherFirst ? kOtherTap : kArmTap) + (otherFirst ? kArmTap : kOtherTap) +
                               ArmTarget() + WorkArea("0x80000");
    return openocd_check::RunOpenocdBatch(testing::TempDir() + "arm7sim_chain_" + std::to_string(getpid()) + ".cfg",
                                          config, commands, kOpenocdSeconds);
}

TEST_P(ChainOrder, OpenocdFindsBothTapsAndDebugsTheArm) {
    const Order& o = GetParam();
    openocd_check::BitbangServer server(kBitbang, {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds),
                                                   "--chain", o.chain, "--image", kFirmwareDir + "/regs_arm.elf"});
    ASSERT_GT(server.Port(), 0) << "arm7sim-bitbang did not start";
    char r7[16], spin[16];
    std::snprintf(r7, sizeof r7, "0x%08x", static_cast<unsigned>(FW_REGS_ARM_VALUE(FW_BANK_USR, 7)));
    std::snprintf(spin, sizeof spin, "0x%08x", static_cast<unsigned>(Spin()));
    const std::string out = RunOpenocd(
        server.Port(), o.otherFirst,
        "echo [capture scan_chain]; halt; echo [reg r7]; mww 0x8000 0xc0ffee11; echo [capture {mdw 0x8000}]; "
        "load_image " +
            kFirmwareDir + "/crc32.bin 0x40000 bin; echo [verify_image " + kFirmwareDir +
            "/crc32.bin 0x40000 bin]; bp " + spin + " 4 hw; resume; wait_halt 2000; echo [reg pc]");
    const std::string other = R"(other\.tap +Y +0x1234567f 0x1234567f +8 )";
    const std::string arm = R"(sim\.cpu +Y +0x3f0f0f0f 0x3f0f0f0f +4 )";
    // scan_chain lists the taps from TDO: the first declared at 0.
    for (const std::string& e :
         {std::string(" 0 ") + (o.otherFirst ? other : arm), std::string(" 1 ") + (o.otherFirst ? arm : other),
          std::string("r7 \\(/32\\): ") + r7, std::string("0x00008000: c0ffee11"), std::string("verified \\d+ bytes"),
          std::string("pc \\(/32\\): ") + spin})
        EXPECT_TRUE(std::regex_search(out, std::regex(e))) << "missing /" << e << "/ in:\n" << out;
    EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

TEST(ResetLine, ResetHaltStopsAtTheVectorAndResetRunRunsFromReset) {
    openocd_check::BitbangServer server(kBitbang, {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds),
                                                   "--image", kFirmwareDir + "/regs_arm.elf"});
    ASSERT_GT(server.Port(), 0) << "arm7sim-bitbang did not start";
    // The program ends in System mode in its spin loop; left there in User
    // mode, only a run from reset brings it back to System mode.
    const std::string out = openocd_check::RunOpenocdBatch(
        testing::TempDir() + "arm7sim_srst_" + std::to_string(getpid()) + ".cfg",
        openocd_config::Adapter(server.Port()) + "reset_config srst_only\n" + openocd_config::kArmTap +
            openocd_config::ArmTarget(),
        "reset halt; echo [reg pc]; echo [reg cpsr]; reg cpsr 0x10; resume; sleep 50; reset run; sleep 200; halt; "
        "echo \"mode [expr {[lindex [reg cpsr] 2] & 0x1f}]\"",
        kOpenocdSeconds);
    for (const std::string& e :
         {std::string("pc \\(/32\\): 0x00000000"), std::string("cpsr \\(/32\\): 0x000000d3"), std::string("mode 31")})
        EXPECT_TRUE(std::regex_search(out, std::regex(e))) << "missing /" << e << "/ in:\n" << out;
    EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Orders, ChainOrder,
                         testing::Values(Order{"OtherNearestTdo", "8:0x1234567f,arm", true},
                                         Order{"OtherNearestTdi", "arm,8:0x1234567f", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
