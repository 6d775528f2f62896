// The TAP driven bit by bit: clocks, shifts, scans, reset, identification.
#include <string>

#include "cable_fixture.h"

namespace cabletest {
namespace {

using namespace cable;

struct ClockCase {
    int tdi, tms;
    bool endLow;
    std::uint8_t status;
    std::vector<Access> accesses;
    int tdo;
};

class ClockTest : public CableTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockTest, OneTckCycleSamplesTdoWhileLow) {
    const ClockCase& c = GetParam();
    SelectLpt1();
    RecordPort::Constant(kStatus, c.status);
    EXPECT_EQ(TapClock(c.tdi, c.tms, c.endLow), c.tdo);
    EXPECT_EQ(RecordPort::PortAccesses(), c.accesses);
}

// TDI is data bit 6, TMS bit 1, TCK bit 0; TDO is status bit 7 inverted.
INSTANTIATE_TEST_SUITE_P(
    Clocks, ClockTest,
    ::testing::Values(
        ClockCase{0, 0, false, 0x80, {W(kData, 0x00), R(kStatus, 0x80), W(kData, 0x01)}, 0},
        ClockCase{1, 0, true, 0x00, {W(kData, 0x40), R(kStatus, 0x00), W(kData, 0x41), W(kData, 0x40)}, 1},
        ClockCase{0, 1, true, 0x7F, {W(kData, 0x02), R(kStatus, 0x7F), W(kData, 0x03), W(kData, 0x02)}, 1},
        ClockCase{1, 1, false, 0xFF, {W(kData, 0x42), R(kStatus, 0xFF), W(kData, 0x43)}, 0}));

enum class Op { Ir, Dr, DrFast, ResetIdle, ResetPark };

struct CostCase {
    const char* name;
    Op op;
    int count;
    bool toIdle;
    int accesses;
};

class CostTest : public CableTest, public ::testing::WithParamInterface<CostCase> {};

// Three accesses per shifted bit, four for the last bit and every TMS move.
TEST_P(CostTest, PortAccessesPerScan) {
    const CostCase& c = GetParam();
    SelectLpt1();
    std::uint32_t words[8] = {};
    switch (c.op) {
        case Op::Ir: BitBangPath().ScanIR(c.count, 0xF, c.toIdle); break;
        case Op::Dr: BitBangPath().ScanDR(c.count, words, words, c.toIdle); break;
        case Op::DrFast: AdapterPath().ScanDR(c.count, words, nullptr, c.toIdle); break;
        case Op::ResetIdle: TapReset(true); break;
        case Op::ResetPark: TapReset(false); break;
    }
    EXPECT_EQ(RecordPort::PortAccessCount(), c.accesses);
}

INSTANTIATE_TEST_SUITE_P(
    Scans, CostTest,
    ::testing::Values(CostCase{"Dr33ToIdle", Op::Dr, 33, true, 120}, CostCase{"Dr33ToUpdate", Op::Dr, 33, false, 116},
                      CostCase{"Dr38ToIdle", Op::Dr, 38, true, 135}, CostCase{"Dr6ToUpdate", Op::Dr, 6, false, 35},
                      CostCase{"Dr1ToIdle", Op::Dr, 1, true, 24}, CostCase{"Ir4ToIdle", Op::Ir, 4, true, 37},
                      CostCase{"Ir4ToUpdate", Op::Ir, 4, false, 33},
                      CostCase{"LongFastScanTakesTheSlowPath", Op::DrFast, 200, true, 12 + 199 * 3 + 4 + 8},
                      CostCase{"ZeroBitsDoNothing", Op::Dr, 0, true, 0},
                      CostCase{"IrLongerThanItsWordDoesNothing", Op::Ir, 33, true, 0},
                      CostCase{"ResetToIdle", Op::ResetIdle, 0, true, 36},
                      CostCase{"ResetParked", Op::ResetPark, 0, false, 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CableTest, Scan33BitsUsesBitZeroOfTheSecondWordAndCapturesTwoWords) {
    SelectLpt1();
    // TDO for shifted bit k comes on status read 3 + k (after three moves).
    const std::uint64_t tdoPattern = 0x1'9ABC'DEF0ull;
    RecordPort::Rule(kStatus, [&](int read) {
        const int bit = read - 3;
        return TdoStatus(bit >= 0 && bit < 33 ? static_cast<int>((tdoPattern >> bit) & 1) : 0);
    });
    const std::uint32_t in[3] = {0x8000'0001u, 0xFFFF'FFFFu, 0x5555'5555u};
    std::uint32_t out[3] = {0xFFFF'FFFFu, 0xFFFF'FFFFu, 0xDEAD'BEEFu};

    BitBangPath().ScanDR(33, in, out, true);

    EXPECT_EQ(out[0], 0x9ABC'DEF0u);
    EXPECT_EQ(out[1], 1u);  // only bit 0; the rest are 0
    EXPECT_EQ(out[2], 0xDEAD'BEEFu);
    const auto edges = Edges();
    EXPECT_EQ(RecordPort::TdiBits(edges), Cat({{0, 0, 0}, Bits(0x8000'0001u, 32), {1}, {0, 0}}));
    EXPECT_EQ(RecordPort::TmsBits(edges), Cat({{1, 0, 0}, std::vector<int>(32, 0), {1}, {1, 0}}));
    // TDO is always read while TCK is low.
    bool tckHigh = false;
    for (const Access& a : RecordPort::PortAccesses()) {
        if (a.kind == Access::Kind::Out) tckHigh = (a.value & kLineTck) != 0;
        if (a.kind == Access::Kind::In) {
            EXPECT_FALSE(tckHigh);
        }
    }
    EXPECT_EQ(RecordPort::PortAccesses().back(), W(kData, 0x00));  // TCK ends low
}

TEST_F(CableTest, Scan6BitsReadsAndStoresOneWord) {
    SelectLpt1();
    RecordPort::Rule(kStatus, [](int read) { return TdoStatus(read >= 3 && read < 9 ? (read - 3) % 2 : 1); });
    const std::uint32_t in[2] = {0xFFFF'FFED, 0x1234'5678};  // low six bits 101101
    std::uint32_t out[2] = {0xFFFF'FFFF, 0xCAFE'F00D};

    BitBangPath().ScanDR(6, in, out, false);

    EXPECT_EQ(out[0], 0b101010u);
    EXPECT_EQ(out[1], 0xCAFE'F00Du);
    EXPECT_EQ(RecordPort::TdiBits(Edges()), Cat({{0, 0, 0}, Bits(0b101101, 6), {0}}));
}

TEST_F(CableTest, DataScanToUpdateThenInstructionScanNeverPassesIdle) {
    SelectLpt1();
    std::uint32_t zeros[2] = {};
    BitBangPath().ScanDR(33, zeros, nullptr, false);
    BitBangPath().ScanIR(4, 0xC, false);  // INTEST
    const auto edges = Edges();
    EXPECT_EQ(RecordPort::TmsBits(edges), Cat({{1, 0, 0},
                                               std::vector<int>(32, 0),
                                               {1},
                                               {1},  //
                                               {1, 1, 0, 0},
                                               {0, 0, 0, 1},
                                               {1}}));
    EXPECT_EQ(RecordPort::TdiBits(edges), Cat({std::vector<int>(3 + 33 + 1, 0), {0, 0, 0, 0}, {0, 0, 1, 1}, {0}}));

    const record::TapWalk walk = RecordPort::Walk(edges, record::TapState::RunTestIdle);
    EXPECT_EQ(walk.scans,
              (std::vector<record::TapScan>{{false, std::vector<int>(33, 0), true, 0}, {true, {0, 0, 1, 1}, true, 0}}));
    EXPECT_EQ(walk.end, record::TapState::UpdateIr);
}

struct ScanCase {
    const char* name;
    bool ir;
    int count;
    bool toIdle;
};

class ScanWalkTest : public CableTest, public ::testing::WithParamInterface<ScanCase> {};

// What the TAP sees from every state a scan may start in: Capture, the bits
// in order, Update, and Run-Test/Idle only when asked for.
TEST_P(ScanWalkTest, TapShiftsExactlyTheBitsAndEndsWhereAsked) {
    using record::TapState;
    const ScanCase& c = GetParam();
    const std::uint32_t in[2] = {0xC0DE'5A3Bu, 0x2Du};
    std::vector<int> expected = Cat({Bits(in[0], c.count < 32 ? c.count : 32)});
    if (c.count > 32) expected = Cat({expected, Bits(in[1], c.count - 32)});
    for (TapState start : {TapState::RunTestIdle, TapState::UpdateDr, TapState::UpdateIr}) {
        SelectLpt1();
        if (c.ir)
            BitBangPath().ScanIR(c.count, in[0], c.toIdle);
        else
            BitBangPath().ScanDR(c.count, in, nullptr, c.toIdle);
        const record::TapWalk walk = RecordPort::Walk(Edges(), start);
        EXPECT_EQ(walk.scans, (std::vector<record::TapScan>{{c.ir, expected, true, 0}}));
        EXPECT_EQ(walk.end, c.toIdle ? TapState::RunTestIdle : (c.ir ? TapState::UpdateIr : TapState::UpdateDr));
        EXPECT_EQ(walk.resets, 0);
        // The first move's rising edge still finds the TAP in Run-Test/Idle.
        EXPECT_EQ(walk.idleClocksBefore, start == TapState::RunTestIdle ? 1 : 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ScanWalkTest,
    ::testing::Values(ScanCase{"Ir4ToIdle", true, 4, true}, ScanCase{"Ir4ToUpdate", true, 4, false},
                      ScanCase{"Dr1ToIdle", false, 1, true}, ScanCase{"Dr32ToUpdate", false, 32, false},
                      ScanCase{"Dr33ToIdle", false, 33, true}, ScanCase{"Dr38ToUpdate", false, 38, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CableTest, TapResetReachesTestLogicResetFromEveryState) {
    using record::TapState;
    for (int s = 0; s <= static_cast<int>(TapState::UpdateIr); ++s) {
        for (bool toIdle : {false, true}) {
            SelectLpt1();
            TapReset(toIdle);
            const record::TapWalk walk = RecordPort::Walk(Edges(), static_cast<TapState>(s));
            EXPECT_EQ(walk.end, toIdle ? TapState::RunTestIdle : TapState::TestLogicReset) << s;
            for (const record::TapScan& scan : walk.scans) EXPECT_TRUE(scan.tdi.empty()) << s;
        }
    }
}

TEST_F(CableTest, NullBitStringsShiftZerosAndCaptureNothing) {
    SelectLpt1();
    BitBangPath().ScanDR(38, nullptr, nullptr, true);
    EXPECT_EQ(RecordPort::TdiBits(Edges()), std::vector<int>(3 + 38 + 2, 0));
}

struct ResetCase {
    bool toIdle;
    std::vector<int> tms;
    bool active;
};

class ResetTest : public CableTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetTest, EightTmsHighClocksThenIdleOnRequest) {
    SelectLpt1();
    TapReset(true);
    RecordPort::ClearRecord();
    TapReset(GetParam().toIdle);
    EXPECT_EQ(RecordPort::TmsBits(Edges()), GetParam().tms);
    EXPECT_EQ(RecordPort::TdiBits(Edges()), std::vector<int>(GetParam().tms.size(), 1));
    EXPECT_EQ(g_tapActive, GetParam().active);
}

INSTANTIATE_TEST_SUITE_P(Resets, ResetTest,
                         ::testing::Values(ResetCase{true, {1, 1, 1, 1, 1, 1, 1, 1, 0}, true},
                                           ResetCase{false, {1, 1, 1, 1, 1, 1, 1, 1}, false}));

// TDO answers for a TAP that shifts id out of its data register: status
// reads before firstShiftRead belong to moves and earlier scans.
void ScriptIdCapture(std::uint32_t id, int firstShiftRead) {
    RecordPort::Rule(kStatus, [id, firstShiftRead](int read) {
        const int bit = read - firstShiftRead;
        return TdoStatus(bit >= 0 && bit < 32 ? static_cast<int>((id >> bit) & 1) : 0);
    });
}

TEST_F(CableTest, GetIdScansIdcodeThenThirtyTwoZeros) {
    SelectLpt1();
    ScriptIdCapture(0x3F0F0F0F, 9 + 3);  // after the IR scan and three moves
    EXPECT_EQ(GetID(), 0x3F0F0F0Fu);
    const auto edges = Edges();
    EXPECT_EQ(RecordPort::TdiBits(edges), Cat({{0, 0, 0, 0}, {0, 1, 1, 1}, {0}, std::vector<int>(3 + 32 + 1, 0)}));
    EXPECT_EQ(RecordPort::TmsBits(edges), Cat({{1, 1, 0, 0},
                                               {0, 0, 0, 1},
                                               {1},  //
                                               {1, 0, 0},
                                               std::vector<int>(31, 0),
                                               {1},
                                               {1}}));
}

struct IdCase {
    std::uint32_t id;
    int check;
};

class CheckIdTest : public CableTest, public ::testing::WithParamInterface<IdCase> {};

TEST_P(CheckIdTest, PassesOnLowTwelveBitsF0F) {
    SelectLpt1();
    ScriptIdCapture(GetParam().id, 9 + 9 + 3);  // reset, IR scan, three moves
    EXPECT_EQ(CheckID(), GetParam().check);
    const auto tms = RecordPort::TmsBits(Edges());
    const int scanEdges = 9 + 9 + 3 + 32 + 1;
    if (GetParam().check == 0) {
        // Parked in Test-Logic-Reset after a good identification.
        ASSERT_EQ(static_cast<int>(tms.size()), scanEdges + 8);
        EXPECT_EQ(std::vector<int>(tms.end() - 8, tms.end()), std::vector<int>(8, 1));
        EXPECT_FALSE(g_tapActive);
    } else {
        EXPECT_EQ(static_cast<int>(tms.size()), scanEdges);  // left in Update-DR
        EXPECT_TRUE(g_tapActive);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, CheckIdTest,
                         ::testing::Values(IdCase{0x3F0F0F0F, 0}, IdCase{0x00000F0F, 0}, IdCase{0xFFFFFF0F, 0},
                                           IdCase{0x3F0F0F0E, 1}, IdCase{0x3F0F0E0F, 1}, IdCase{0, 1},
                                           IdCase{0xFFFFFFFF, 1}));

}  // namespace
}  // namespace cabletest
