// A read by the fast read protocol, access by access on the port: 14 words
// in the first batch and the fifteenth in a second one whose LDM finds r0
// already written back by the first batch's STM. On the parallel-port
// cable the adapter runs every scan whose capture is not used; the data
// register takes the TAP pins for the captured ones, whose bit-banged
// clocks read the status register only for the bits that are kept (the
// captured registers and the six status bits of the short poll).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "engine_fixture.h"
#include "port_script.h"

namespace engineunit {
namespace {

using cabletest::R;
using cabletest::W;
using record::Access;

class LeanExpect : public PortScript {
public:
    bool onAdapter = false;  // the adapter holds the pins

    // Fast mode on, or the pins handed to the data register (lines low
    // first) and back.
    void AdapterTakesPins(bool firstCode) {
        if (firstCode) Code(11);  // the first code after load needs the separator
        Code(7);
        onAdapter = true;
    }
    void DataRegisterTakesPins() {
        Data(0x00);
        Code(15);
        onAdapter = false;
    }

    // A scan from Run-Test/Idle or Update, on whoever holds the pins; on the
    // data register, `tdo` non-empty: the bits are kept.
    void Scan(bool ir, std::uint64_t value, int count, bool idle, const std::vector<int>& tdo = {}) {
        if (onAdapter) return FastScan(ir, value, count, idle);
        Clock(0, 1, true, false);          // Select-DR-Scan
        if (ir) Clock(0, 1, true, false);  // Select-IR-Scan
        Clock(0, 0, true, false);          // Capture
        Clock(0, 0, true, false);          // Shift
        for (int i = 0; i < count; ++i) {
            const bool last = i == count - 1;
            Clock(static_cast<int>((value >> i) & 1), last, last, !tdo.empty(), tdo.empty() ? 0 : tdo[i]);
        }
        Clock(0, 1, true, false);            // Update
        if (idle) Clock(0, 0, true, false);  // Run-Test/Idle
    }
    // The adapter's protocol: end state and length registers written when
    // they change, the bytes with codes 1 and 10, the ready read, the go code.
    void FastScan(bool ir, std::uint64_t value, int count, bool idle) {
        const int end = idle ? 1 : 0;
        if (end != endState_) {
            Data(static_cast<std::uint8_t>(0x80 | end));
            Code(5);
            endState_ = end;
        }
        int& length = ir ? irLength_ : drLength_;
        if (length != count) {
            Data(static_cast<std::uint8_t>((ir ? 0 : 0x80) | count));
            Code(9);
            length = count;
        }
        for (int b = 0; b < (count + 7) / 8; ++b) {
            Data(static_cast<std::uint8_t>(value >> (8 * b)));
            Code(b % 2 == 0 ? 1 : 10);
        }
        Read(kAdapterReady);
        Code(ir ? 2 : 8);
    }
    void Ir(std::uint32_t code, bool idle = false) { Scan(true, code, 4, idle); }
    void SelectChain(int chain) {
        Ir(2);  // SCAN_N
        Scan(false, static_cast<std::uint64_t>(chain), 4, false);
    }
    void SelectChain1() {
        SelectChain(1);
        Ir(12);  // INTEST
    }
    void Feed(std::uint32_t word, int breakpt = 0) { Scan(false, Chain1Wire(word, breakpt), 33, true); }
    void Capture(std::uint32_t bus) {
        const std::uint64_t wire = Chain1Wire(bus, 0);
        std::vector<int> tdo;
        for (int i = 0; i < 33; ++i) tdo.push_back(static_cast<int>((wire >> i) & 1));
        Scan(false, Chain1Wire(0xE1A00000, 0), 33, true, tdo);
    }
    // RESTART, then the debug status register addressed and read short:
    // its bits 0..5 come out, DBGACK and nMREQ set.
    void RestartAndShortPoll() {
        Ir(4, true);
        SelectChain(2);
        Ir(12);
        Scan(false, 1, 6, false);
        const bool adapter = onAdapter;
        if (adapter) DataRegisterTakesPins();
        Scan(false, 1, 6, false, {1, 0, 0, 1, 0, 0});
        if (adapter) AdapterTakesPins(false);
        SelectChain1();
    }

private:
    int endState_ = -1, irLength_ = -1, drLength_ = -1;
};

constexpr std::uint32_t kAt = 0x00002000;
constexpr std::uint32_t kNop = 0xE1A00000;

std::uint32_t BusWord(int k) { return 0xA5000000u | static_cast<std::uint32_t>(k * 0x01010101u & 0x00FFFFFF); }

class FastReadRecord : public EngineRecordTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        EngineRecordTest::SetUp();
        cable::SetReadProtocol(cable::kReadsFast);
    }
};

// Parameter: the interface opened as the parallel-port cable (the adapter
// runs the uncaptured scans) or the port alone (everything bit-banged).
TEST_P(FastReadRecord, FourteenWordBatchThenOneWithTheBaseWrittenBack) {
    const bool cable = GetParam();
    if (cable) {
        ASSERT_EQ(cable::OpenInterface(cable::kInterfaceLpt, 0, 0), cable::OpenResult::kCableOk);
        cable::SetReadProtocol(cable::kReadsFast);  // the open read lpt.ini again
        RecordPort::ClearRecord();
    }
    LeanExpect e;
    if (cable) e.AdapterTakesPins(true);
    e.SelectChain1();
    // First batch: r0 = the address, LDM r1..r14 tagged for system speed.
    for (std::uint32_t w : {0xE59F0000u, kNop, kNop, kAt, kNop, kNop}) e.Feed(w);
    e.Feed(0xE8907FFE, 1);
    e.Feed(kNop);
    e.Feed(kNop);
    e.RestartAndShortPoll();
    e.Feed(0xE8A07FFE);  // STMIA r0!, {r1-r14}: r0 becomes the next batch's address
    e.Feed(kNop);
    e.Feed(kNop);
    if (cable) e.DataRegisterTakesPins();
    for (int k = 0; k < 14; ++k) e.Capture(BusWord(k));
    if (cable) e.AdapterTakesPins(false);
    // Second batch: only the tagged LDM of r1.
    e.Feed(0xE8900002, 1);
    e.Feed(kNop);
    e.Feed(kNop);
    e.RestartAndShortPoll();
    e.Feed(0xE8A00002);
    e.Feed(kNop);
    e.Feed(kNop);
    if (cable) e.DataRegisterTakesPins();
    e.Capture(BusWord(14));
    if (cable) {
        e.AdapterTakesPins(false);
        e.DataRegisterTakesPins();  // the read's end: the pins stay with the data register
    }

    RecordPort::QueueReads(kStatus, e.statusAnswers);
    std::uint8_t dest[15 * 4] = {};
    ASSERT_EQ(engine::ArmGetData(kAt, dest, 15), engine::BatchResult::kOk);
    EXPECT_EQ(RecordPort::Accesses(), e.accesses);
    for (int k = 0; k < 15; ++k) {
        const std::uint32_t got = static_cast<std::uint32_t>(dest[4 * k]) | dest[4 * k + 1] << 8 |
                                  dest[4 * k + 2] << 16 | static_cast<std::uint32_t>(dest[4 * k + 3]) << 24;
        EXPECT_EQ(got, BusWord(k)) << "word " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, FastReadRecord, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Cable" : "PortOnly"); });

// The default protocol is untouched: one 8-word batch after the chain
// selection, every clock with its status read (3015 + 95 accesses, the
// described cost of a batch and of selecting chain 1).
class DescribedReadRecord : public EngineRecordTest {};

TEST_F(DescribedReadRecord, KeepsItsBatch) {
    RecordPort::Constant(kStatus, cabletest::TdoStatus(1));  // every poll passes at once
    std::uint8_t dest[4] = {};
    ASSERT_EQ(engine::ArmGetData(kAt, dest, 1), engine::BatchResult::kOk);
    EXPECT_EQ(RecordPort::PortAccessCount(), 3015 + 95);
    int risingEdges = 0, statusReads = 0;
    for (const Access& a : RecordPort::Accesses()) {
        if (a.kind == Access::Kind::Out && a.port == kData && (a.value & 0x01) != 0) ++risingEdges;
        if (a.kind == Access::Kind::In && a.port == kStatus) ++statusReads;
    }
    EXPECT_EQ(statusReads, risingEdges) << "a status read in every TCK cycle";
}

}  // namespace
}  // namespace engineunit
