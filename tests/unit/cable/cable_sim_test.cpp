// The cable layer on the simulated board: the adapter answers the probe, the
// TAP identifies as an ARM7TDMI, and slow and fast scans of the same
// arguments leave the same state in the target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cable/state.h"
#include "platform/sim/sim_binding.h"

namespace {

using namespace cable;
using platform::simbind::BindingConfig;
using platform::simbind::SimTarget;

constexpr std::uint32_t kScanN = 0x2;
constexpr std::uint32_t kIntest = 0xC;
constexpr std::uint32_t kChainSelectBits = 4;
constexpr std::uint32_t kIceChain = 2;
constexpr int kIceChainBits = 38;  // data 0..31, address 32..36, write flag 37
constexpr unsigned kWp0AddressValue = 8;
constexpr std::uint32_t kIceWrite = 1u << 5;

class CableSimTest : public ::testing::Test {
protected:
    void Open(const BindingConfig& config = {}) {
        platform::simbind::RecreateSimTarget(config);
        CableResetForTest(true);
        ASSERT_EQ(OpenInterface(kInterfaceLpt, 0, 0x7F), 0);
    }
    void TearDown() override { CableResetForTest(); }

    // Chain 2 selected, INTEST in the IR, one register written.
    static void WriteIceRegister(unsigned reg, std::uint32_t value, bool fast) {
        const std::uint32_t chain = kIceChain;
        ScanPath& path = fast ? AdapterPath() : BitBangPath();
        path.ScanIR(kIrLength, kScanN, false);
        path.ScanDR(kChainSelectBits, &chain, nullptr, false);
        path.ScanIR(kIrLength, kIntest, false);
        const std::uint32_t in[2] = {value, reg | kIceWrite};
        path.ScanDR(kIceChainBits, in, nullptr, true);
    }
};

TEST_F(CableSimTest, OpenFindsTheAdapterWithBothSenseLines) {
    Open();
    EXPECT_EQ(g_lptIndex, 0);
    EXPECT_EQ(GetCableLines(), 3);
}

TEST_F(CableSimTest, NoAdapterOnThePortAnswersMinus13) {
    BindingConfig config;
    config.target.adapter.fault = sim::AdapterFault::NoAdapter;
    platform::simbind::RecreateSimTarget(config);
    CableResetForTest(true);
    EXPECT_EQ(OpenInterface(kInterfaceLpt, 0, 0x7F), -13);
    EXPECT_EQ(OpenInterface(kInterfaceLpt, 1, 0x7F), -13);  // nothing at 0x3BC either
}

TEST_F(CableSimTest, CableStartAndIdentification) {
    Open();
    EXPECT_EQ(CableInit(), 0);
    EXPECT_EQ(SimTarget().JtagTap().State(), sim::TapState::RunTestIdle);
    EXPECT_EQ(GetID(), 0x3F0F0F0Fu);
    EXPECT_EQ(CheckID(), 0);
    EXPECT_EQ(SimTarget().JtagTap().State(), sim::TapState::TestLogicReset);
    EXPECT_FALSE(g_tapActive);
}

struct PathCase {
    const char* name;
    bool fast;
};

class ScanPathTest : public CableSimTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ScanPathTest, WritesTheEmbeddedIceRegister) {
    Open();
    ASSERT_EQ(CableInit(), 0);
    if (GetParam().fast) AdapterSetMode(true);
    WriteIceRegister(kWp0AddressValue, 0xA5C3'0F96u, GetParam().fast);
    WriteIceRegister(kWp0AddressValue + 1, 0x0000'FFFCu, GetParam().fast);
    if (GetParam().fast) {
        AdapterIdle();
        AdapterSetMode(false);
    }
    sim::Target& t = SimTarget();
    EXPECT_EQ(t.JtagTap().SelectedChain(), kIceChain);
    EXPECT_EQ(t.JtagTap().Instruction(), kIntest);
    EXPECT_EQ(t.JtagTap().State(), sim::TapState::RunTestIdle);
    EXPECT_EQ(t.Ice().ReadRegister(kWp0AddressValue, {}), 0xA5C3'0F96u);
    EXPECT_EQ(t.Ice().ReadRegister(kWp0AddressValue + 1, {}), 0x0000'FFFCu);
}

INSTANTIATE_TEST_SUITE_P(Paths, ScanPathTest, ::testing::Values(PathCase{"Slow", false}, PathCase{"Fast", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CableSimTest, NeverReadyAdapterDropsTheFastScan) {
    BindingConfig config;
    config.target.adapter.fault = sim::AdapterFault::NeverReady;
    Open(config);
    ASSERT_EQ(CableInit(), 0);
    WriteIceRegister(kWp0AddressValue, 0x1111'1111u, false);
    AdapterSetMode(true);
    WriteIceRegister(kWp0AddressValue, 0x2222'2222u, true);
    AdapterIdle();
    AdapterSetMode(false);
    EXPECT_EQ(SimTarget().Ice().ReadRegister(kWp0AddressValue, {}), 0x1111'1111u);
}

}  // namespace
