// The adapter's fast protocol: command codes, registers and their caches,
// byte transfer, fast scans, the ready wait, cable start and reset.
#include <string>

#include "cable_fixture.h"

namespace cabletest {
namespace {

using namespace cable;

std::vector<int> ControlWrites() {
    std::vector<int> codes;
    for (const Access& a : RecordPort::PortAccesses())
        if (a.kind == Access::Kind::Out && a.port == kControl) codes.push_back(a.value);
    return codes;
}

TEST_F(CableTest, RepeatedOrFirstCodesAreSeparatedByCode11) {
    SelectLpt1();
    struct Step {
        int code;
        std::vector<int> written;
    };
    const Step steps[] = {
        {7, {11, 7}},              // first code after load
        {7, {11, 7}},              // a repeat
        {15, {15}},                // a change needs nothing
        {11, {11}},   {11, {11}},  // 11 after 11 is written again, alone
        {1, {1}},     {10, {10}}, {1, {1}},
    };
    for (const Step& s : steps) {
        RecordPort::ClearRecord();
        AdapterStrobe(s.code);
        EXPECT_EQ(ControlWrites(), s.written) << "code " << s.code;
        EXPECT_EQ(g_lastStrobe, s.code);
    }
    RecordPort::ClearRecord();
    AdapterIdle();
    AdapterStrobe(11);
    EXPECT_EQ(ControlWrites(), (std::vector<int>{11, 11}));
}

TEST_F(CableTest, ModeCodes) {
    SelectLpt1();
    AdapterSetMode(true);
    AdapterSetMode(false);
    AdapterSetMode(false);
    EXPECT_EQ(ControlWrites(), (std::vector<int>{11, 7, 15, 11, 15}));
}

struct RegCase {
    const char* name;
    int kind, value;
    AdapterRegResult result;
    std::vector<Access> accesses;
};

class WriteRegTest : public CableTest, public ::testing::WithParamInterface<RegCase> {};

TEST_P(WriteRegTest, DataByteThenItsCode) {
    SelectLpt1();
    AdapterStrobe(kCodeScanDr);  // a code the register codes differ from
    RecordPort::ClearRecord();
    EXPECT_EQ(AdapterWriteReg(GetParam().kind, GetParam().value), GetParam().result);
    EXPECT_EQ(RecordPort::PortAccesses(), GetParam().accesses);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, WriteRegTest,
    ::testing::Values(RegCase{"IrLength", 0, 0xFF, AdapterRegResult::kCableOk, {W(kData, 0x7F), W(kControl, 9)}},
                      RegCase{"DrLength", 1, 33, AdapterRegResult::kCableOk, {W(kData, 0xA1), W(kControl, 9)}},
                      RegCase{"EndStateIdle", 2, 1, AdapterRegResult::kCableOk, {W(kData, 0x81), W(kControl, 5)}},
                      RegCase{"EndStateMasked", 2, 0x41, AdapterRegResult::kCableOk, {W(kData, 0x81), W(kControl, 5)}},
                      RegCase{"ModeSecondForm", 3, 0xFF, AdapterRegResult::kCableOk, {W(kData, 0xC1), W(kControl, 5)}},
                      RegCase{"UnknownKind", 4, 1, AdapterRegResult::kAdapterUnknownReg, {}},
                      RegCase{"NegativeKind", -1, 1, AdapterRegResult::kAdapterUnknownReg, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SendCase {
    int count;
    std::vector<Access> accesses;
};

class SendBytesTest : public CableTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendBytesTest, EvenBytesCode1OddBytesCode10) {
    SelectLpt1();
    AdapterStrobe(kCodeLengthReg);
    RecordPort::ClearRecord();
    const std::uint8_t bytes[4] = {0xA0, 0xB1, 0xC2, 0xD3};
    AdapterSendBytes(bytes, GetParam().count);
    EXPECT_EQ(RecordPort::PortAccesses(), GetParam().accesses);
}

INSTANTIATE_TEST_SUITE_P(Counts, SendBytesTest,
                         ::testing::Values(SendCase{0, {}}, SendCase{1, {W(kData, 0xA0), W(kControl, 1)}},
                                           SendCase{3,
                                                    {W(kData, 0xA0), W(kControl, 1), W(kData, 0xB1), W(kControl, 10),
                                                     W(kData, 0xC2), W(kControl, 1)}},
                                           SendCase{
                                               4,
                                               {W(kData, 0xA0), W(kControl, 1), W(kData, 0xB1), W(kControl, 10),
                                                W(kData, 0xC2), W(kControl, 1), W(kData, 0xD3), W(kControl, 10)}}));

const std::uint32_t kScan33[2] = {0x4433'2211u, 0x0000'0055u};

const std::vector<Access> kDataBytes33 = {W(kData, 0x11), W(kControl, 1), W(kData, 0x22), W(kControl, 10),
                                          W(kData, 0x33), W(kControl, 1), W(kData, 0x44), W(kControl, 10),
                                          W(kData, 0x55), W(kControl, 1)};

std::vector<Access> Cat(std::initializer_list<std::vector<Access>> parts) {
    std::vector<Access> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(CableTest, FastDataScanFromFreshCachesThenIntestThenARepeat) {
    SelectLpt1();
    RecordPort::Constant(kStatus, 0x80);
    std::uint32_t out[2] = {0x1111'1111, 0x2222'2222};

    AdapterPath().ScanDR(33, kScan33, out, true);
    EXPECT_EQ(RecordPort::PortAccesses(),
              Cat({{W(kData, 0x81), W(kControl, 11), W(kControl, 5), W(kData, 0xA1), W(kControl, 9)},
                   kDataBytes33,
                   {R(kStatus, 0x80), W(kControl, 8)}}));
    EXPECT_EQ(out[0], 0x1111'1111u);  // the fast path captures nothing
    EXPECT_EQ(out[1], 0x2222'2222u);

    RecordPort::ClearRecord();
    AdapterPath().ScanIR(4, 0xC, false);  // INTEST, ending in Update-IR
    EXPECT_EQ(RecordPort::PortAccesses(),
              (std::vector<Access>{W(kData, 0x80), W(kControl, 5), W(kData, 0x04), W(kControl, 9), W(kData, 0x0C),
                                   W(kControl, 1), R(kStatus, 0x80), W(kControl, 2)}));

    // Same shape as the first scan but the end state changed back: one
    // register write, then the scan's 12 accesses.
    RecordPort::ClearRecord();
    AdapterPath().ScanDR(33, kScan33, nullptr, true);
    EXPECT_EQ(RecordPort::PortAccesses(),
              Cat({{W(kData, 0x81), W(kControl, 5)}, kDataBytes33, {R(kStatus, 0x80), W(kControl, 8)}}));
    RecordPort::ClearRecord();
    AdapterPath().ScanDR(33, kScan33, nullptr, true);
    EXPECT_EQ(RecordPort::PortAccessCount(), 12);
}

// Longer than the adapter's 7-bit length registers take: the scan is
// bit-banged, with the pins handed to the data register (slow mode) for it
// and back to the adapter after it.
TEST_F(CableTest, AScanTooLongForTheAdapterIsBitBangedWithThePinsHandedOver) {
    RecordPort::EchoWrites(kData);
    ASSERT_EQ(OpenInterface(kInterfaceLpt, 0, 0), OpenResult::kCableOk);
    RecordPort::Constant(kStatus, 0x80);
    const AdapterRunsScans onAdapter(true);
    ASSERT_TRUE(AdapterHoldsPins());
    RecordPort::ClearRecord();
    const std::uint32_t in[4] = {0x89AB'CDEFu, 0x0123'4567u, 0xFEDC'BA98u, 0x7654'3210u};
    AdapterPath().ScanDR(kMaxFastScanBits + 1, in, nullptr, true);
    EXPECT_TRUE(AdapterHoldsPins());
    const std::vector<int> codes = ControlWrites();
    EXPECT_EQ(codes, (std::vector<int>{15, 7})) << "slow mode for the scan, fast mode after it";
    const record::TapWalk walk = RecordPort::Walk(Edges(), sim::TapState::RunTestIdle);
    ASSERT_EQ(walk.scans.size(), 1u);
    std::vector<int> sent;
    for (const std::uint32_t word : in) {
        const std::vector<int> bits = Bits(word, 32);
        sent.insert(sent.end(), bits.begin(), bits.end());
    }
    EXPECT_EQ(walk.scans[0].tdi, sent);
    EXPECT_EQ(walk.end, sim::TapState::RunTestIdle);
}

struct ReadyCase {
    const char* name;
    int notReadyReads;  // status reads showing bit 7 clear before it is set
    int reads;
    AdapterScanResult result;
};

class ReadyWaitTest : public CableTest, public ::testing::WithParamInterface<ReadyCase> {};

TEST_P(ReadyWaitTest, ReadyOnlyWithinTheFirstTenReads) {
    SelectLpt1();
    ASSERT_EQ(AdapterWriteReg(kRegIrLength, 4), AdapterRegResult::kCableOk);
    RecordPort::AfterReads(kStatus, GetParam().notReadyReads, 0x7F, 0x80);
    RecordPort::ClearRecord();

    EXPECT_EQ(AdapterScanIR(0xE), GetParam().result);

    EXPECT_EQ(RecordPort::ReadCount(kStatus), GetParam().reads);
    const bool started = !ControlWrites().empty() && ControlWrites().back() == kCodeScanIr;
    EXPECT_EQ(started, GetParam().result == AdapterScanResult::kCableOk);
}

INSTANTIATE_TEST_SUITE_P(Polls, ReadyWaitTest,
                         ::testing::Values(ReadyCase{"ReadyAtOnce", 0, 1, AdapterScanResult::kCableOk},
                                           ReadyCase{"ReadyOnTenth", 9, 10, AdapterScanResult::kCableOk},
                                           ReadyCase{"ReadyOnEleventhIsTooLate", 10, 11,
                                                     AdapterScanResult::kAdapterScanDropped},
                                           ReadyCase{"NeverReady", 1000, 11, AdapterScanResult::kAdapterScanDropped}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CableTest, NeverReadyAdapterDropsEveryFastScanSilently) {
    SelectLpt1();
    RecordPort::Constant(kStatus, 0x00);
    AdapterPath().ScanDR(33, kScan33, nullptr, true);
    AdapterPath().ScanIR(4, 0xC, true);
    EXPECT_EQ(RecordPort::ReadCount(kStatus), 22);
    for (int code : ControlWrites()) {
        EXPECT_NE(code, kCodeScanDr);
        EXPECT_NE(code, kCodeScanIr);
    }
}

TEST_F(CableTest, StatusKeepsTheUpperFiveLines) {
    SelectLpt1();
    RecordPort::QueueReads(kStatus, {0x87, 0x7F});
    EXPECT_EQ(AdapterStatus(), 0x80);
    EXPECT_EQ(AdapterStatus(), 0x78);
}

TEST_F(CableTest, AdapterResetForgetsTheCachesSoTheNextScanRewritesThem) {
    SelectLpt1();
    RecordPort::Constant(kStatus, 0x80);
    AdapterPath().ScanDR(33, kScan33, nullptr, true);
    RecordPort::ClearRecord();

    AdapterReset();
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{W(kControl, 0), W(kControl, 0)}));
    EXPECT_EQ(g_lastStrobe, -1);
    EXPECT_EQ(g_lastIrLength, -1);
    EXPECT_EQ(g_lastDrLength, -1);
    EXPECT_EQ(g_lastEndState, -1);

    RecordPort::ClearRecord();
    AdapterPath().ScanDR(33, kScan33, nullptr, true);
    EXPECT_EQ(RecordPort::PortAccesses(),
              Cat({{W(kData, 0x81), W(kControl, 11), W(kControl, 5), W(kData, 0xA1), W(kControl, 9)},
                   kDataBytes33,
                   {R(kStatus, 0x80), W(kControl, 8)}}));
}

TEST_F(CableTest, AdapterResetRepeatsCodeZeroWithItsSeparator) {
    SelectLpt1();
    AdapterReset();  // fresh cache: separator first
    EXPECT_EQ(ControlWrites(), (std::vector<int>{11, 0, 0}));
}

TEST_F(CableTest, CableInitSlowModeStartPulseThenTapResetToIdle) {
    SelectLpt1();
    EXPECT_EQ(CableInit(), cable::InitResult::kCableOk);
    const auto record = RecordPort::Accesses();
    ASSERT_GE(record.size(), 5u);
    EXPECT_EQ(std::vector<Access>(record.begin(), record.begin() + 5),
              (std::vector<Access>{W(kControl, 11), W(kControl, 15), W(kData, 0x10), Sleep(100), W(kData, 0x90)}));
    EXPECT_EQ(record.size(), 5u + 36u);
    EXPECT_EQ(RecordPort::TmsBits(Edges()), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 0}));
    EXPECT_TRUE(g_tapActive);
}

}  // namespace
}  // namespace cabletest
