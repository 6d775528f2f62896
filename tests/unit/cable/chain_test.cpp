// A chain of TAPs around the ARM7TDMI (lpt.ini's chain=): its layout, and
// the bit-banged scans the ARM's scans become, as the TAPs see them.
#include <string>

#include "cable_fixture.h"
#include "ini_fixture.h"

namespace cabletest {
namespace {

using namespace cable;

TEST(ChainLayout, ParsesOpenocdsOrderAndRefusesWhatIsNoChain) {
    const struct {
        const char* text;
        bool ok;
        int count, armIndex, tdoIr, tdiIr, tdoDevices, tdiDevices;
    } cases[] = {
        {"arm", true, 1, 0, 0, 0, 0, 0},
        {"8:0x1234567f,arm", true, 2, 1, 8, 0, 1, 0},
        {"arm,5,8", true, 3, 0, 0, 13, 0, 2},
        {"3,arm,32:0xffffffff,1", true, 4, 1, 3, 33, 1, 2},
        {"", false, 0, 0, 0, 0, 0, 0},
        {"8", false, 0, 0, 0, 0, 0, 0},           // no ARM
        {"arm,arm", false, 0, 0, 0, 0, 0, 0},     // two
        {"arm,0", false, 0, 0, 0, 0, 0, 0},       // an IR of no bits
        {"arm,33", false, 0, 0, 0, 0, 0, 0},      // longer than one device has
        {"arm,,5", false, 0, 0, 0, 0, 0, 0},      // an empty item
        {"arm,5:", false, 0, 0, 0, 0, 0, 0},      // an IDCODE of no digits
        {"arm,5:0x1g", false, 0, 0, 0, 0, 0, 0},  // not hex
        {"arm,5:0x100000000", false, 0, 0, 0, 0, 0, 0},
        {"1,1,1,1,arm,1,1,1", true, 8, 4, 4, 3, 4, 3},
        {"1,1,1,1,arm,1,1,1,1", false, 0, 0, 0, 0, 0, 0},  // more devices than the layout holds
    };
    for (const auto& c : cases) {
        ChainLayout l = SoloChain();
        const std::string text = c.text;
        ASSERT_EQ(ParseChain(text.data(), text.size(), &l), c.ok) << text;
        if (!c.ok) continue;
        EXPECT_EQ(l.count, c.count) << text;
        EXPECT_EQ(l.armIndex, c.armIndex) << text;
        EXPECT_EQ(l.tdoSideIrBits, c.tdoIr) << text;
        EXPECT_EQ(l.tdiSideIrBits, c.tdiIr) << text;
        EXPECT_EQ(l.tdoSideDevices, c.tdoDevices) << text;
        EXPECT_EQ(l.tdiSideDevices, c.tdiDevices) << text;
    }
}

// An 8-bit-IR device between the ARM and TDO, a 5-bit one between TDI and
// the ARM.
class Chain : public LptIniTest {
protected:
    void Open(const std::string& chain) {
        Write("chain=" + chain + "\n");
        RecordPort::EchoWrites(kData);
        ASSERT_EQ(LptOpen(0), 0);
        RecordPort::ClearRecord();
    }
    static record::TapWalk WalkFromIdle() { return RecordPort::Walk(Edges(), sim::TapState::RunTestIdle); }
};

TEST_F(Chain, AnInstructionScanPutsTheOthersInBypass) {
    Open("8:0x1234567f,arm,5");
    BitBangPath().ScanIR(kIrLength, 0xC, true);
    const record::TapWalk walk = WalkFromIdle();
    ASSERT_EQ(walk.scans.size(), 1u);
    EXPECT_TRUE(walk.scans[0].ir);
    // First on the wire travels farthest: the TDO-side device's ones first.
    EXPECT_EQ(walk.scans[0].tdi, Cat({std::vector<int>(8, 1), Bits(0xC, 4), std::vector<int>(5, 1)}));
    EXPECT_EQ(walk.end, sim::TapState::RunTestIdle);
}

TEST_F(Chain, ADataScanAddsABypassBitPerDeviceAndSkipsTheTdoSideCapture) {
    Open("8:0x1234567f,arm,5,3");
    const std::uint64_t sent = 0x1A5C3F00Dull, answered = 0x1F0F0AA55ull;
    const int before = RecordPort::ReadCount(kStatus);
    // The TAPs' answer on TDO: the TDO-side bypass bit (0), then the ARM's 33.
    RecordPort::Rule(kStatus, [&](int read) {
        const int bit = read - before - 3 - 1;  // three moves, then the bypass bit
        return TdoStatus(bit >= 0 && bit < 33 && ((answered >> bit) & 1));
    });
    std::uint32_t in[2] = {static_cast<std::uint32_t>(sent), static_cast<std::uint32_t>(sent >> 32)};
    std::uint32_t out[2] = {};
    BitBangPath().ScanDR(33, in, out, false);
    const record::TapWalk walk = WalkFromIdle();
    ASSERT_EQ(walk.scans.size(), 1u);
    EXPECT_FALSE(walk.scans[0].ir);
    EXPECT_EQ(walk.scans[0].tdi, Cat({{0}, Bits(sent, 33), {0, 0}}));
    EXPECT_EQ(walk.end, sim::TapState::UpdateDr);
    EXPECT_EQ((static_cast<std::uint64_t>(out[1]) << 32 | out[0]), answered);
}

TEST_F(Chain, TheArmAloneScansAsWithoutTheLine) {
    Open("arm");
    BitBangPath().ScanIR(kIrLength, 0xC, true);
    std::uint32_t in = 0x2A;
    BitBangPath().ScanDR(6, &in, nullptr, true);
    const record::TapWalk walk = WalkFromIdle();
    ASSERT_EQ(walk.scans.size(), 2u);
    EXPECT_EQ(walk.scans[0].tdi, Bits(0xC, 4));
    EXPECT_EQ(walk.scans[1].tdi, Bits(0x2A, 6));
}

TEST_F(LptIniTest, AChainThatDoesNotParseFailsTheOpen) {
    Write("chain=8,9\n");  // no ARM
    RecordPort::EchoWrites(kData);
    EXPECT_EQ(LptOpen(0), -13);
    EXPECT_TRUE(RecordPort::PortAccesses().empty());
}

}  // namespace
}  // namespace cabletest
