// GDB's writes gathered by the bridge: what reaches the board, when, by
// which path (the adapter's scans are the library's fast write; a data read
// on the bus is a part word read back to be patched), and which packet a
// failure is reported on.
#include <cstdio>

#include "bridge_fixture.h"

namespace bridgetest {
namespace {

using simtest::Board;
using simtest::Pattern;
using simtest::Peek;

std::uint64_t AdapterScans() { return Board().PortAdapter().ScansRun(); }
std::uint64_t BusDataReads() { return Board().Mem().Count(sim::AccessKind::Read); }

struct Piece {
    std::uint32_t address;
    std::uint32_t length;
};

// Packets that continue each other, each below the library's fast-write
// size and with edges off word boundaries, reach the target as one write.
TEST_F(Bridge, AdjacentSmallWritesReachTheTargetAsOneFastWrite) {
    constexpr std::uint32_t kAt = 0x2003, kPiece = 1000, kPieces = 9;
    // The count below is the write's own; the bridge's check of what it
    // wrote (a read-back here, with no work area) would add its reads.
    target_.set_verify_writes(false);
    std::vector<std::uint8_t> all;
    const std::uint64_t scans0 = AdapterScans(), reads0 = BusDataReads();
    for (std::uint32_t i = 0; i < kPieces; ++i) {
        const std::vector<std::uint8_t> p = Pattern(kPiece, i);
        all.insert(all.end(), p.begin(), p.end());
        ASSERT_EQ(Packet(XPacket(kAt + i * kPiece, p)), "OK") << i;
    }
    ASSERT_NE(Packet("g").substr(0, 1), "E");  // anything else asked of the target flushes
    EXPECT_EQ(Peek(kAt, all.size()), all);
    EXPECT_GT(AdapterScans() - scans0, all.size() / 4) << "the run went by the fast write";
    // Only the run's two end words are read back, none at the packet edges.
    EXPECT_EQ(BusDataReads() - reads0, 2u);
}

// Packets that do not continue each other are each written when the next
// one shows the run has ended.
TEST_F(Bridge, NonAdjacentWritesAreEachFlushedByTheNext) {
    const Piece pieces[] = {{0x2000, 100}, {0x3001, 77}, {0x2800, 64}, {0x2841, 3}};
    const std::uint64_t scans0 = AdapterScans();
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
        ASSERT_EQ(Packet(XPacket(pieces[i].address, Pattern(pieces[i].length, static_cast<unsigned>(i)))), "OK");
        if (i > 0) {
            const Piece& before = pieces[i - 1];
            EXPECT_EQ(Peek(before.address, before.length), Pattern(before.length, static_cast<unsigned>(i - 1))) << i;
        }
    }
    ASSERT_NE(Packet("p0").substr(0, 1), "E");
    for (std::size_t i = 0; i < std::size(pieces); ++i)
        EXPECT_EQ(Peek(pieces[i].address, pieces[i].length), Pattern(pieces[i].length, static_cast<unsigned>(i)));
    EXPECT_EQ(AdapterScans(), scans0) << "short writes are bit-banged";
}

TEST_F(Bridge, AReadAfterHeldWritesSeesThem) {
    const std::vector<std::uint8_t> a = Pattern(50, 1), b = Pattern(30, 2);
    ASSERT_EQ(Packet(XPacket(0x2001, a)), "OK");
    ASSERT_EQ(Packet(XPacket(0x2001 + 50, b)), "OK");
    std::vector<std::uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    EXPECT_EQ(Packet("m2001,50"), rsp::ToHex(both.data(), both.size()));
}

// MOV r0, #42; B .
const std::vector<std::uint8_t> kSetR0 = {0x2A, 0x00, 0xA0, 0xE3, 0xFE, 0xFF, 0xFF, 0xEA};
constexpr std::uint32_t kProgram = 0x4000;

TEST_F(Bridge, AResumeRunsTheProgramJustWritten) {
    ASSERT_EQ(Packet("P0=00000000"), "OK");
    ASSERT_EQ(Packet("Pf=00400000"), "OK");
    ASSERT_EQ(Packet(XPacket(kProgram, kSetR0)), "OK");
    ASSERT_EQ(Packet("c"), "<resumed>");
    ASSERT_TRUE(target_.Interrupt());
    EXPECT_EQ(Board().Core().Reg(0), 42u);
}

// The packet that fills a run carries the run's failure; what came before
// the bad address is on the target, and the next run starts afresh.
TEST_F(Bridge, AFailedRunIsReportedOnThePacketThatSentIt) {
    const std::uint32_t end = kRamBytes;
    const std::vector<std::uint8_t> a = Pattern(2000, 1), b = Pattern(2000, 2), c = Pattern(4000, 3);
    EXPECT_EQ(Packet(XPacket(end - 6000, a)), "OK");
    EXPECT_EQ(Packet(XPacket(end - 4000, b)), "OK");
    EXPECT_EQ(Packet(XPacket(end - 2000, c)), "E01");
    EXPECT_EQ(Peek(end - 6000, 2000), a);
    EXPECT_EQ(Peek(end - 4000, 2000), b);
    EXPECT_EQ(Peek(end - 2000, 2000), std::vector<std::uint8_t>(c.begin(), c.begin() + 2000));
    const std::vector<std::uint8_t> d = Pattern(10, 4);
    EXPECT_EQ(Packet(XPacket(0x2000, d)), "OK");
    EXPECT_NE(Packet("g").substr(0, 1), "E");
    EXPECT_EQ(Peek(0x2000, 10), d);
}

// A held run that fails when a resume flushes it: the resume is refused and
// the core stays halted.
TEST_F(Bridge, AHeldRunThatFailsRefusesTheResume) {
    ASSERT_EQ(Packet("Pf=00400000"), "OK");
    const std::vector<std::uint8_t> bytes = Pattern(200, 5);
    ASSERT_EQ(Packet(XPacket(kRamBytes - 100, bytes)), "OK");
    EXPECT_EQ(Packet("c"), "E01");
    EXPECT_TRUE(Board().Core().InDebug());
    EXPECT_EQ(Peek(kRamBytes - 100, 100), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 100));
}

}  // namespace
}  // namespace bridgetest
