// One write batch inside the fast bracket, access by access on the port:
// the adapter runs the batch's scans, the RESTART and the addressing of the
// debug status register; the data register then takes the TAP pins back for
// short status reads until the core is back (DBGACK and nMREQ), and the
// adapter takes them again to select chain 1 for the next batch.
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

using cabletest::kControl;
using cabletest::R;
using cabletest::W;
using record::Access;

// The fast batch's expectations: the adapter's fast scans and the short
// status reads on the data register.
class Expect : public PortScript {
public:
    // Bytes alternately with codes 1 and 10, the ready read, the go code.
    void FastScan(const std::vector<std::uint8_t>& bytes, std::uint8_t go) {
        for (std::size_t i = 0; i < bytes.size(); ++i) Register(bytes[i], i % 2 == 0 ? 1 : 10);
        Read(kAdapterReady);
        Code(go);
    }
    // The six-bit chain 2 scan from Update-DR: Select-DR, Capture-DR,
    // Shift-DR; the status register's bits 0..5 come out while the address
    // of the debug status register (1) and the read bit go in; Update-DR.
    void ShortStatusRead(std::uint32_t status) {
        Clock(0, 1, true, true);
        Clock(0, 0, true, true);
        Clock(0, 0, true, true);
        for (int i = 0; i < 6; ++i) Clock(i == 0 ? 1 : 0, i == 5 ? 1 : 0, i == 5, true, (status >> i) & 1);
        Clock(0, 1, true, true);
    }
};

// The five little-endian bytes of a scan chain 1 word's 33-bit string.
std::vector<std::uint8_t> Chain1Bytes(std::uint32_t word, int breakpt) {
    const std::uint64_t wire = PortScript::Chain1Wire(word, breakpt);
    std::vector<std::uint8_t> bytes;
    for (int b = 0; b < 5; ++b) bytes.push_back(static_cast<std::uint8_t>(wire >> (8 * b)));
    return bytes;
}

constexpr std::uint32_t kAddress = 0x00001000;
constexpr std::uint32_t kWord = 0xCAFE0001;
constexpr std::uint32_t kNop = 0xE1A00000;
constexpr std::uint32_t kBack = 0x09;     // DBGACK and nMREQ
constexpr std::uint32_t kStoring = 0x01;  // DBGACK, a memory cycle still pending

struct BatchCase {
    const char* name;
    int busyReads;  // short status reads that find the store still under way
    bool comesBack;
};

class FastBatch : public EngineRecordTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(FastBatch, RunsOnTheAdapterAndPollsTheCoreOnTheDataRegister) {
    const BatchCase& c = GetParam();
    // The bracket as a fast write opens it on the parallel-port cable: fast
    // mode, chain 1 selected.
    ASSERT_EQ(cable::OpenInterface(cable::kInterfaceLpt, 0, 0), cable::OpenResult::kCableOk);
    RecordPort::Constant(kStatus, kAdapterReady);
    const cable::FastBracket bracket(true);
    ASSERT_TRUE(bracket.Open());
    engine::SelectChain1();
    RecordPort::ClearRecord();

    Expect e;
    // The batch: r0 = address, LDM r1 at debug speed, the word, STM r1 at
    // system speed behind the tagged NOP. The first chain 1 scan sets the
    // end state to Run-Test/Idle and the data-scan length to 33.
    e.Register(0x81, 5);
    e.Register(0x80 | 33, 9);
    const std::vector<std::pair<std::uint32_t, int>> rows = {
        // clang-format off
        {0xE59F0000, 0}, {kNop, 0}, {kNop, 0}, {kAddress, 0}, {kNop, 0}, {0xE8900002, 0}, {kNop, 0},
        {kNop, 0},       {kWord, 0}, {kNop, 0}, {kNop, 0},    {kNop, 0}, {kNop, 1},       {0xE8800002, 0}};
    // clang-format on
    for (const auto& [word, breakpt] : rows) e.FastScan(Chain1Bytes(word, breakpt), 8);
    e.FastScan({0x04}, 2);  // RESTART, ending in Run-Test/Idle
    // SCAN_N, chain 2, INTEST, the debug status register's address: all
    // ending in Update.
    e.Register(0x80, 5);
    e.FastScan({0x02}, 2);
    e.Register(0x80 | 4, 9);
    e.FastScan({0x02}, 8);
    e.FastScan({0x0C}, 2);
    e.Register(0x80 | 6, 9);
    e.FastScan({0x01}, 8);
    // The data lines low, slow mode: the data register drives the pins.
    e.Data(0x00);
    e.Code(15);
    int reads = 0;
    for (; reads < c.busyReads && reads < 32; ++reads) e.ShortStatusRead(kStoring);
    if (c.comesBack) {
        e.ShortStatusRead(kBack);
    } else {
        for (int pause = 0; pause < 4; ++pause) {
            e.accesses.push_back(Access::Sleep(1));
            e.ShortStatusRead(kStoring);
        }
    }
    // Fast mode again; chain 1 for the next batch (no settle: the next
    // scan's ready wait covers the adapter's own start).
    e.Code(7);
    e.FastScan({0x02}, 2);
    e.Register(0x80 | 4, 9);
    e.FastScan({0x01}, 8);
    e.FastScan({0x0C}, 2);

    RecordPort::QueueReads(kStatus, e.statusAnswers);
    const std::uint8_t source[4] = {0x01, 0x00, 0xFE, 0xCA};
    const engine::BatchResult r = engine::SetData(kAddress, 4, 1, source);
    EXPECT_EQ(RecordPort::Accesses(), e.accesses);
    EXPECT_EQ(r == engine::BatchResult::kOk, c.comesBack) << "a store that never finished fails the batch";
}

INSTANTIATE_TEST_SUITE_P(Polls, FastBatch,
                         ::testing::Values(BatchCase{"BackAtTheFirstRead", 0, true},
                                           BatchCase{"StoreStillRunningForTwoReads", 2, true},
                                           BatchCase{"StoreNeverFinishes", 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engineunit
