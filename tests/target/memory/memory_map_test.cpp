// The memory map as every access meets it: reads kept out of write-only
// regions, writes out of read-only ones, cut or blocked, as one table of
// (regions, access) -> (result, bytes the host sees, words the bus touched).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sim_session.h"
#include "engine/state.h"
#include "transfer_result.h"

namespace memtest {
namespace {

using engine::kRegionReadOnly;
using engine::kRegionWriteOnly;

// Board: three memories, so the bus counters tell the ranges apart.
constexpr std::uint32_t kLow = 0x0000;   // ROM [0x0000, 0x1000)
constexpr std::uint32_t kMid = 0x1000;   // ROM [0x1000, 0x2000)
constexpr std::uint32_t kHigh = 0x2000;  // RAM from 0x2000

struct Region {
    std::uint64_t start, length;
    std::int32_t property;
};

// Bytes [from, to) of the access (offsets from its address) that carry
// target data; every other byte of a read must read 0xFF.
struct Span {
    std::uint32_t from, to;
};

struct MapCase {
    const char* what;
    std::vector<Region> regions;
    bool write;
    std::uint32_t address;
    std::int32_t length;
    TransferResult result;
    std::vector<Span> data;        // reads: bytes delivered; writes: bytes stored in RAM
    std::uint64_t low, mid, high;  // words the bus read (reads) or wrote (writes) in each memory
};

// The region most rows cut against: [0x1000, 0x2000).
const std::vector<Region> kWriteOnly = {{0x1000, 0x1000, kRegionWriteOnly}};
const std::vector<Region> kReadOnly = {{0x1000, 0x1000, kRegionReadOnly}};

const MapCase kCases[] = {
    // clang-format off
    // Reads against a write-only region.
    {"read wholly inside", kWriteOnly, false, 0x1200, 0x100, engine::ReadResult::kReadWriteOnly, {}, 0, 0, 0},
    {"read ending at the region's end", kWriteOnly, false, 0x1F00, 0x100, engine::ReadResult::kReadWriteOnly, {}, 0, 0, 0},
    {"read cut at its head", kWriteOnly, false, 0x1F00, 0x200, engine::ReadResult::kOk, {{0x100, 0x200}}, 0, 0, 64},
    {"read cut at its tail", kWriteOnly, false, 0x0F00, 0x200, engine::ReadResult::kOk, {{0, 0x100}}, 64, 0, 0},
    {"read cut at both ends keeps the part between",
     {{0x1000, 0x100, kRegionWriteOnly}, {0x1200, 0x100, kRegionWriteOnly}},
     false, 0x1080, 0x200, engine::ReadResult::kOk, {{0x80, 0x180}}, 0, 64, 0},
    {"read enclosing a region is left whole",
     {{0x1100, 0x100, kRegionWriteOnly}}, false, 0x1000, 0x400, engine::ReadResult::kOk, {{0, 0x400}}, 0, 256, 0},
    {"read ignores read-only regions", kReadOnly, false, 0x1200, 0x100, engine::ReadResult::kOk, {{0, 0x100}}, 0, 64, 0},
    {"read ignores read-write regions", {{0x1000, 0x1000, 2}}, false, 0x1200, 0x100, engine::ReadResult::kOk, {{0, 0x100}}, 0, 64, 0},
    {"read cut at an unaligned region end reads the word it shares",
     {{0x1000, 0xF02, kRegionWriteOnly}}, false, 0x1F00, 0x10, engine::ReadResult::kOk, {{2, 0x10}}, 0, 4, 0},
    // Writes against a read-only region.
    {"write wholly inside", kReadOnly, true, 0x1800, 0x100, engine::WriteResult::kErrReadOnly, {}, 0, 0, 0},
    {"write cut at its head", kReadOnly, true, 0x1F00, 0x200, engine::WriteResult::kOk, {{0x100, 0x200}}, 0, 0, 64},
    {"write cut at its tail", kReadOnly, true, 0x0F00, 0x200, engine::WriteResult::kOk, {}, 64, 0, 0},
    {"write ignores write-only regions",
     {{0x2100, 0x100, kRegionWriteOnly}}, true, 0x2100, 0x100, engine::WriteResult::kOk, {{0, 0x100}}, 0, 0, 64},
    {"region above 4 GiB affects nothing",
     {{0x100001000ull, 0x1000, kRegionReadOnly}}, true, 0x2000, 0x40, engine::WriteResult::kOk, {{0, 0x40}}, 0, 0, 16},
    // clang-format on
};

class MemoryMap : public testing::TestWithParam<MapCase> {};

std::uint64_t Words(int region, bool write) {
    const sim::Memory& m = Board().Mem();
    if (!write) return m.Count(region, sim::AccessKind::Read, sim::Mas::Word);
    return m.Count(region, sim::AccessKind::Write, sim::Mas::Word) + m.IgnoredWrites(region);
}

bool InSpans(const std::vector<Span>& spans, std::uint32_t offset) {
    return std::any_of(spans.begin(), spans.end(), [&](const Span& s) { return offset >= s.from && offset < s.to; });
}

TEST_P(MemoryMap, AccessIsCutOrBlocked) {
    const MapCase& c = GetParam();
    sim::TargetConfig config;
    config.ram_base = kHigh;
    config.ram_size = 0x10000;
    config.read_only = {{kLow, 0x1000}, {kMid, 0x1000}};
    ASSERT_NO_FATAL_FAILURE(StartSession(config));
    for (const Region& r : c.regions) ASSERT_NO_FATAL_FAILURE(AddRegion(r.start, r.length, r.property));
    const std::vector<std::uint8_t> before = Pattern(0x3000, 11);
    Poke(0, before);
    Board().Mem().ResetCounters();
    const std::uint64_t ports = platform::simbind::SimPortAccesses();
    const std::size_t n = static_cast<std::size_t>(c.length);

    if (c.write) {
        const std::vector<std::uint8_t> source = Pattern(n, 12);
        ASSERT_EQ(TransferResult{engine::WriteMemory(c.address, c.length, source.data(), 4, false)}, c.result);
        const std::vector<std::uint8_t> seen = Peek(c.address, n);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t at = c.address + k;
            if (at < kHigh) continue;  // the ROMs keep what they hold
            ASSERT_EQ(seen[k], InSpans(c.data, k) ? source[k] : before[at]) << "offset 0x" << std::hex << k;
        }
    } else {
        std::vector<std::uint8_t> dest(n, 0);
        ASSERT_EQ(TransferResult{engine::ReadMemory(c.address, c.length, dest.data())}, c.result);
        for (std::uint32_t k = 0; k < n; ++k)
            ASSERT_EQ(dest[k], InSpans(c.data, k) ? before[c.address + k] : 0xFF) << "offset 0x" << std::hex << k;
    }
    const sim::Memory& m = Board().Mem();
    EXPECT_EQ(Words(m.RegionAt(kLow), c.write), c.low);
    EXPECT_EQ(Words(m.RegionAt(kMid), c.write), c.mid);
    EXPECT_EQ(Words(m.RegionAt(kHigh), c.write), c.high);
    if (!Succeeded(c.result) && c.data.empty()) {
        EXPECT_EQ(platform::simbind::SimPortAccesses(), ports) << "a blocked access sends nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryMap, testing::ValuesIn(kCases));

// A cut that is not word aligned: the words read cover the cut, and nothing
// is delivered past the host's buffer.
TEST(MemoryMapEdges, UnalignedCutDeliversExactlyTheBytesAfterTheRegion) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_NO_FATAL_FAILURE(AddRegion(0x3000, 2, kRegionWriteOnly));
    const std::vector<std::uint8_t> data = Pattern(32, 13);
    Poke(0x3000, data);
    std::vector<std::uint8_t> dest(16 + 4, 0xC3);
    ASSERT_EQ(engine::ReadMemory(0x3000, 16, dest.data()), engine::ReadResult::kOk);
    EXPECT_EQ(dest[0], 0xFF);
    EXPECT_EQ(dest[1], 0xFF);
    for (int k = 2; k < 16; ++k) EXPECT_EQ(dest[k], data[k]) << k;
    for (int k = 16; k < 20; ++k) EXPECT_EQ(dest[k], 0xC3) << "past the end";
}

// A negative length whose wrapped end falls inside a read-only region that
// starts above the address: the map's tail cut comes out positive (the
// region's start less the address), yet the host asked for nothing.
TEST(MemoryMapEdges, NegativeLengthWriteStoresNothingWhateverTheCut) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_NO_FATAL_FAILURE(AddRegion(0x1000, 0xFFFFF000ull, kRegionReadOnly));
    const std::vector<std::uint8_t> before = Pattern(0x1000, 14);
    Poke(0, before);
    Board().Mem().ResetCounters();
    const std::vector<std::uint8_t> source = Pattern(16, 15);
    EXPECT_EQ(engine::WriteMemory(0x200, -0x1000, source.data(), 4, false), engine::WriteResult::kOk);
    const sim::Memory& m = Board().Mem();
    EXPECT_EQ(m.Count(m.RegionAt(0), sim::AccessKind::Write, sim::Mas::Word), 0u);
    EXPECT_EQ(Peek(0, 0x1000), before);
}

TEST(MemoryMapEdges, TableTakesFiftyRegionsAndRefusesOverlaps) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    using engine::MemMapAddResult;
    EXPECT_EQ(engine::MemMapAdd({0x2000, 0x1000, 0, 0}), MemMapAddResult::Added);
    EXPECT_EQ(engine::MemMapAdd({0x1000, 0x1000, 1, 0}), MemMapAddResult::Added) << "touching is not overlapping";
    for (const auto& [s, l] : std::vector<std::pair<std::uint64_t, std::uint64_t>>{
             {0x0000, 0x3000}, {0x1800, 0x1000}, {0x0800, 0x801}, {0x2FFF, 1}})
        EXPECT_EQ(engine::MemMapAdd({s, l, 2, 0}), MemMapAddResult::Overlap) << std::hex << s;
    for (int k = 2; k < engine::kMemMapCapacity; ++k)
        ASSERT_EQ(engine::MemMapAdd({0x10000u + 0x100u * k, 0x100, 2, 0}), MemMapAddResult::Added) << k;
    EXPECT_EQ(engine::MemMapAdd({0x900000, 0x100, 2, 0}), MemMapAddResult::Full);
    EXPECT_EQ(engine::MemMapAdd({0x1000, 0x10, 2, 0}), MemMapAddResult::Overlap) << "overlap is tested first";
    EXPECT_EQ(engine::g_memMapCount, engine::kMemMapCapacity);
}

}  // namespace
}  // namespace memtest
