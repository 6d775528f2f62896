// The plain cables, port access by port access: the open (probe, nTRST),
// a TMS move and a 33-bit scan, the nSRST pulse and the close, each against
// the cable's own wiring as its schematic gives it (written out here, bit by
// bit, apart from the driver's table).
#include <string>

#include "cable_fixture.h"
#include "ini_fixture.h"

namespace cabletest {
namespace {

using namespace cable;

struct Wiring {
    const char* name;  // lpt.ini's value
    record::TapPins pins;
    // The data register with every pin low: at rest, with nTRST and with
    // nSRST pulled low at the target (rest where the cable does not wire it).
    std::uint8_t rest, trstLow, srstLow;
    // Status bytes that show TDO 1 and 0 (every other line floating high).
    std::uint8_t tdo1, tdo0;
};

// Wiggler: D0 nSRST through the inverter, D1 TMS, D2 TCK, D3 TDI, D4 nTRST,
// D7 high; TDO on BUSY (status bit 7, which the port inverts).
// ARM-JTAG: D0 nTRST through the inverter, D4 nSRST. DLC5: D0 TDI, D1 TCK,
// D2 TMS, D4 high; TDO on SELECT (status bit 4).
const Wiring kWirings[] = {
    {"wiggler", {0x04, 0x02, 0x08}, 0x90, 0x80, 0x91, 0x7F, 0xFF},
    {"arm-jtag", {0x04, 0x02, 0x08}, 0x90, 0x91, 0x80, 0x7F, 0xFF},
    {"dlc5", {0x02, 0x04, 0x01}, 0x10, 0x10, 0x10, 0x7F, 0x6F},
};

class PlainCable : public LptIniTest, public ::testing::WithParamInterface<Wiring> {
protected:
    void Open(const std::string& extra = {}) {
        Write(std::string("cable=") + GetParam().name + "\n" + extra);
        RecordPort::EchoWrites(kData);
        ASSERT_EQ(OpenInterface(kInterfaceLpt, 0, 0x2A), 0);
    }
    bool WiresTrst() const { return GetParam().trstLow != GetParam().rest; }
    bool WiresSrst() const { return GetParam().srstLow != GetParam().rest; }
};

TEST_P(PlainCable, OpensWithItsLinesAtRestAndPulsesNtrstWhereWired) {
    const Wiring& w = GetParam();
    Open();
    std::vector<Access> expected = {W(kData, w.rest), R(kData, w.rest)};  // the probe
    if (WiresTrst()) expected.insert(expected.end(), {W(kData, w.trstLow), Sleep(1), W(kData, w.rest)});
    // No configuration value and no adapter code: nothing on the control
    // register. (Port access is arranged per open on Linux only.)
    std::vector<Access> seen;
    for (const Access& a : RecordPort::Accesses())
        if (a.kind != Access::Kind::Arrange) seen.push_back(a);
    EXPECT_EQ(seen, expected);
}

TEST_P(PlainCable, DrivesATmsMoveAndA33BitScanOnItsOwnBits) {
    const Wiring& w = GetParam();
    Open();
    RecordPort::ClearRecord();
    // One move: TCK low with TMS, the status read, the rising edge, TCK low.
    RecordPort::Constant(kStatus, w.tdo1);
    EXPECT_EQ(TapClock(0, 1, true), 1);
    EXPECT_EQ(RecordPort::PortAccesses(),
              (std::vector<Access>{W(kData, w.rest | w.pins.tms), R(kStatus, w.tdo1),
                                   W(kData, w.rest | w.pins.tms | w.pins.tck), W(kData, w.rest | w.pins.tms)}));
    // A 33-bit data scan from Run-Test/Idle; the target answers a pattern.
    const std::uint64_t sent = 0x1A5C3F00Dull, answered = 0x0F0F0AA55ull;
    RecordPort::ClearRecord();
    const int before = RecordPort::ReadCount(kStatus);  // reads count since the recorder's reset
    RecordPort::Rule(kStatus, [&](int read) {
        const int bit = read - before - 3;  // three moves to Shift-DR read first
        return bit >= 0 && bit < 33 && ((answered >> bit) & 1) ? w.tdo1 : w.tdo0;
    });
    std::uint32_t in[2] = {static_cast<std::uint32_t>(sent), static_cast<std::uint32_t>(sent >> 32)};
    std::uint32_t out[2] = {};
    BitBangPath().ScanDR(33, in, out, true);
    const std::uint8_t pinBits = w.pins.tck | w.pins.tms | w.pins.tdi;
    for (const Access& a : RecordPort::PortAccesses()) {
        if (a.kind == Access::Kind::Out) {
            EXPECT_EQ(a.value & ~pinBits, w.rest) << "a line other than the TAP's moved";
        }
    }
    const auto edges = RecordPort::TapEdges(RecordPort::Accesses(), kData, w.pins);
    const record::TapWalk walk = RecordPort::Walk(edges, sim::TapState::RunTestIdle);
    ASSERT_EQ(walk.scans.size(), 1u);
    EXPECT_FALSE(walk.scans[0].ir);
    ASSERT_EQ(walk.scans[0].tdi.size(), 33u);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(walk.scans[0].tdi[i], static_cast<int>((sent >> i) & 1)) << "bit " << i;
    EXPECT_EQ(walk.end, sim::TapState::RunTestIdle);
    EXPECT_EQ((static_cast<std::uint64_t>(out[1]) << 32 | out[0]), answered);
}

TEST_P(PlainCable, PulsesNsrstWithItsHoldAndSettleTimesWhereWired) {
    const Wiring& w = GetParam();
    Open("reset_hold=7\nreset_settle=9\n");
    RecordPort::ClearRecord();
    AdapterReset();  // where the adapter would reset the target
    const std::vector<Access> pulse = {W(kData, w.srstLow), Sleep(7), W(kData, w.rest), Sleep(9)};
    EXPECT_EQ(RecordPort::Accesses(), WiresSrst() ? pulse : std::vector<Access>{});
}

TEST_P(PlainCable, TakesNoFastBracketAndReportsNoSenseLines) {
    Open();
    RecordPort::ClearRecord();
    {
        FastBracket bracket(true);
        EXPECT_FALSE(bracket.Open());
        AdapterRunsScans onAdapter(true);
        EXPECT_FALSE(AdapterHoldsPins());
    }
    EXPECT_EQ(GetCableLines(), kCableLinesHealthy);
    EXPECT_TRUE(RecordPort::Accesses().empty()) << "no adapter code, no sense-line read";
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlainCable, ::testing::ValuesIn(kWirings), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

TEST_F(LptIniTest, AnUnknownCableFailsTheOpenWithoutTouchingThePort) {
    Write("cable=usb\n");
    RecordPort::EchoWrites(kData);
    EXPECT_EQ(OpenInterface(kInterfaceLpt, 0, 0), -13);
    EXPECT_TRUE(RecordPort::PortAccesses().empty());
}

}  // namespace
}  // namespace cabletest
