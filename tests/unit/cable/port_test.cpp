// Port set-up: the probe, opening an interface, the configuration write,
// the sense lines, and what happens with no port selected.
#include <functional>
#include <string>

#include "cable_fixture.h"
#include "platform/platform.h"

namespace cabletest {
namespace {

using namespace cable;

struct ProbeCase {
    const char* name;
    int index;
    std::uint16_t dataPort;
    int answer;  // -1: the data register echoes what was written
    int result;
    int selected;
};

class ProbeTest : public CableTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeTest, WritesAndReadsBackTheProbeByte) {
    const ProbeCase& c = GetParam();
    if (c.answer < 0)
        RecordPort::EchoWrites(c.dataPort);
    else
        RecordPort::Constant(c.dataPort, static_cast<std::uint8_t>(c.answer));
    const std::uint8_t readBack = c.answer < 0 ? 0x55 : static_cast<std::uint8_t>(c.answer);

    EXPECT_EQ(LptOpen(c.index), c.result);
    EXPECT_EQ(g_lptIndex, c.selected);
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{W(c.dataPort, 0x55), R(c.dataPort, readBack)}));
}

INSTANTIATE_TEST_SUITE_P(Ports, ProbeTest,
                         ::testing::Values(ProbeCase{"Lpt1Answers", 0, 0x378, -1, 0, 0},
                                           ProbeCase{"Lpt2At3BCAnswers", 1, 0x3BC, -1, 0, 1},
                                           ProbeCase{"Lpt3At278Answers", 2, 0x278, -1, 0, 2},
                                           ProbeCase{"EmptyPortReadsFF", 0, 0x378, 0xFF, -13, -1},
                                           ProbeCase{"WrongByteBack", 2, 0x278, 0x54, -13, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CableTest, FailedProbeDeselectsAnEarlierPort) {
    SelectLpt1();
    EXPECT_EQ(LptOpen(1), -13);  // nothing answers on LPT2
    EXPECT_EQ(g_lptIndex, -1);
    // The scans that follow now address no port at all.
    RecordPort::ClearRecord();
    TapReset(true);
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
}

TEST_F(CableTest, IndexOutsideThePortTableIsRefusedUntouched) {
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(LptOpen(index), -1) << index;
        EXPECT_EQ(OpenInterface(1, index, 0), -1) << index;
    }
    EXPECT_TRUE(RecordPort::Accesses().empty());
    EXPECT_EQ(g_transport, -1);
}

TEST_F(CableTest, OpenInterfaceWritesTheLowSevenConfigBitsFramedByCodes11And12) {
    RecordPort::EchoWrites(kData);
    EXPECT_EQ(OpenInterface(1, 0, 0x1234F5), 0);
    EXPECT_EQ(g_transport, 1);
    // 0x1234F5 & 0xFF = 0xF5; the adapter sees 0x75, then 0x75 with bit 7.
    EXPECT_EQ(RecordPort::Accesses().back(), W(kData, 0xF5));
    std::vector<Access> record;
    for (const Access& a : RecordPort::Accesses())
        if (a.kind != Access::Kind::Arrange) record.push_back(a);
    EXPECT_EQ(record, (std::vector<Access>{W(kData, 0x55), R(kData, 0x55), W(kData, 0x75), Sleep(10), W(kControl, 11),
                                           Sleep(10), W(kControl, 12), Sleep(10), W(kData, 0xF5)}));
    // The framing codes went past the code cache: the first strobe still
    // needs its separator.
    RecordPort::ClearRecord();
    AdapterStrobe(kCodeFastMode);
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{W(kControl, 11), W(kControl, 7)}));
}

TEST_F(CableTest, OpenInterfaceOfAnotherKindChangesNothing) {
    RecordPort::EchoWrites(kData);
    for (int kind : {0, 2, 3, 4, -1}) EXPECT_EQ(OpenInterface(kind, 0, 0x7F), -1) << kind;
    EXPECT_TRUE(RecordPort::Accesses().empty());
    EXPECT_EQ(g_transport, -1);
    EXPECT_EQ(g_lptIndex, -1);
}

TEST_F(CableTest, FailedOpenLeavesTransportAndAdapterAlone) {
    EXPECT_EQ(OpenInterface(1, 0, 0x7F), -13);
    EXPECT_EQ(g_transport, -1);
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{W(kData, 0x55), R(kData, 0xFF)}));
}

// Without the port-access grant an open answers -21 and the next open asks
// again. On NT the grant is the kernel device (absent under Wine: 101
// attempts, 100 sleeps of 10 ms); elsewhere it is asked for per port.
TEST_F(CableTest, RefusedPortAccessAnswersMinus21AndIsRetriedAtTheNextOpen) {
    cable::CableResetForTest(false);
    RecordPort::EchoWrites(kData);
    RecordProperty("grant", platform::IsNtFamily() ? "nt-device" : "per-port");
    if (platform::IsNtFamily()) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            RecordPort::ClearRecord();
            EXPECT_EQ(LptOpen(0), -21);
            EXPECT_EQ(RecordPort::Sleeps(), std::vector<int>(100, 10));
            EXPECT_EQ(RecordPort::PortAccessCount(), 0);
            EXPECT_FALSE(g_portAccessReady);
        }
        return;
    }
    ASSERT_EQ(LptOpen(0), 0);
    RecordPort::GrantPortAccess(false);
    RecordPort::ClearRecord();
    EXPECT_EQ(LptOpen(1), -21);
    EXPECT_EQ(RecordPort::Accesses(), (std::vector<Access>{Access::Arrange(0x3BC)}));
    EXPECT_EQ(g_lptIndex, 0);  // -21 leaves the selection alone
    RecordPort::GrantPortAccess(true);
    RecordPort::EchoWrites(0x3BC);
    RecordPort::ClearRecord();
    EXPECT_EQ(LptOpen(1), 0);
    EXPECT_EQ(RecordPort::Accesses().front(), Access::Arrange(0x3BC));
    EXPECT_EQ(g_lptIndex, 1);
}

struct SenseCase {
    std::uint8_t first, second;
    int lines;
};

class SenseTest : public CableTest, public ::testing::WithParamInterface<SenseCase> {};

TEST_P(SenseTest, BitsSetForLowAckAndPaperEnd) {
    SelectLpt1();
    RecordPort::QueueReads(kStatus, {GetParam().first, GetParam().second});
    EXPECT_EQ(GetCableLines(), GetParam().lines);
    EXPECT_EQ(g_cableLines, GetParam().lines);
    EXPECT_EQ(RecordPort::PortAccesses(),
              (std::vector<Access>{R(kStatus, GetParam().first), R(kStatus, GetParam().second)}));
}

// Line 6 (0x40) is sampled on the first read, line 5 (0x20) on the second.
INSTANTIATE_TEST_SUITE_P(Lines, SenseTest,
                         ::testing::Values(SenseCase{0x00, 0x00, 3}, SenseCase{0xFF, 0xFF, 0}, SenseCase{0xBF, 0xFF, 1},
                                           SenseCase{0xFF, 0xDF, 2}, SenseCase{0x20, 0x40, 3},
                                           SenseCase{0x40, 0x20, 0}));

TEST_F(CableTest, SenseLinesWithNoPortAnswerMinus1AndStoreZero) {
    EXPECT_EQ(g_cableLines, -1);
    EXPECT_EQ(GetCableLines(), -1);
    EXPECT_EQ(g_cableLines, 0);
    EXPECT_TRUE(RecordPort::Accesses().empty());
}

struct NoPortCase {
    const char* name;
    std::function<void()> run;
};

class NoPortTest : public CableTest, public ::testing::WithParamInterface<NoPortCase> {};

// Operations on the selected port with none selected touch no port.
TEST_P(NoPortTest, TouchesNoPort) {
    GetParam().run();
    EXPECT_TRUE(RecordPort::Accesses().empty());
}

INSTANTIATE_TEST_SUITE_P(Operations, NoPortTest,
                         ::testing::Values(NoPortCase{"TapReset",
                                                      [] {
                                                          TapReset(true);
                                                          EXPECT_FALSE(g_tapActive);
                                                      }},
                                           NoPortCase{"SlowScans",
                                                      [] {
                                                          std::uint32_t in[2] = {1, 1}, out[2] = {0, 0};
                                                          BitBangPath().ScanDR(33, in, out, true);
                                                          BitBangPath().ScanIR(4, 0xC, true);
                                                          EXPECT_EQ(TapClock(1, 1, true), 0);
                                                      }},
                                           NoPortCase{"FastScans",
                                                      [] {
                                                          std::uint32_t in[2] = {1, 1};
                                                          AdapterPath().ScanDR(33, in, nullptr, true);
                                                          AdapterPath().ScanIR(4, 0xC, false);
                                                      }},
                                           NoPortCase{"GetIdAndCheckId",
                                                      [] {
                                                          EXPECT_EQ(GetID(), 0u);
                                                          EXPECT_EQ(CheckID(), kCableNotArm7tdmi);
                                                      }},
                                           NoPortCase{"CableInit", [] { EXPECT_EQ(CableInit(), kCableNoPort); }},
                                           NoPortCase{"AdapterReset",
                                                      [] {
                                                          AdapterReset();
                                                          EXPECT_EQ(g_lastStrobe, -1);
                                                      }},
                                           NoPortCase{"AdapterCodes",
                                                      [] {
                                                          AdapterStrobe(7);
                                                          AdapterIdle();
                                                          AdapterWriteData(0x12);
                                                          EXPECT_EQ(AdapterStatus(),
                                                                    0xF8);  // an undriven port reads 0xFF
                                                      }},
                                           NoPortCase{"SetAdapterConfig", [] { SetAdapterConfig(0x55); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cabletest
