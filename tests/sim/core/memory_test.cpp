// The target memory: regions, read-only writes, aborts outside the map,
// byte lanes in both byte orders, and the access counters, also as the core
// drives them.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

using sim::AccessKind;
using sim::BusCycle;
using sim::CycleType;
using sim::Mas;
using sim::Memory;

BusCycle Access(CycleType type, std::uint32_t address, Mas mas, std::uint32_t data = 0) {
    BusCycle c;
    c.type = type;
    c.address = address;
    c.mas = mas;
    c.data = data;
    return c;
}

TEST(Memory, DefaultIsOneMebibyteOfRamAtZeroAndAbortsBeyond) {
    Memory m;
    ASSERT_EQ(m.RegionCount(), 1u);
    BusCycle last = Access(CycleType::Read, Memory::kDefaultRamSize - 4, Mas::Word);
    BusCycle past = Access(CycleType::Read, Memory::kDefaultRamSize, Mas::Word);
    EXPECT_TRUE(m.Read(last));
    EXPECT_FALSE(m.Read(past));
    EXPECT_FALSE(m.Write(Access(CycleType::Write, 0xFFFFFFFF, Mas::Byte, 0)));
    EXPECT_EQ(m.Aborts(), 2u);
}

TEST(Memory, OverlappingOrWrappingRegionsAreRefused) {
    Memory m(Memory::Empty{});
    EXPECT_EQ(m.AddRam(0x1000, 0x1000), 0);
    EXPECT_EQ(m.AddRam(0x1800, 0x1000), Memory::kNoRegion);
    EXPECT_EQ(m.AddRam(0xFFFFF000, 0x2000), Memory::kNoRegion);
    EXPECT_EQ(m.AddRam(0x2000, 0), Memory::kNoRegion);
    EXPECT_EQ(m.AddRom(0xFFFFF000, 0x1000), 1);
}

struct LaneCase {
    const char* name;
    bool bigEndian;
    std::uint32_t address;
    Mas mas;
    std::uint32_t driven;     // what the core drives (replicated over the lanes)
    std::uint32_t wordAfter;  // the word at 0x100 read back on the bus
};

class Lanes : public ::testing::TestWithParam<LaneCase> {};

// Bytes 00 11 22 33 at 0x100..0x103; a write stores only its lanes.
TEST_P(Lanes, WriteStoresOnlyTheSelectedLanes) {
    const LaneCase& c = GetParam();
    Memory m;
    m.SetBigEndian(c.bigEndian);
    const std::uint8_t bytes[] = {0x00, 0x11, 0x22, 0x33};
    ASSERT_TRUE(m.PokeBytes(0x100, bytes));
    ASSERT_TRUE(m.Write(Access(CycleType::Write, c.address, c.mas, c.driven)));
    BusCycle r = Access(CycleType::Read, 0x100, Mas::Word);
    ASSERT_TRUE(m.Read(r));
    EXPECT_EQ(r.data, c.wordAfter);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Lanes,
                         ::testing::Values(LaneCase{"LittleByte1", false, 0x101, Mas::Byte, 0xAAAAAAAA, 0x3322AA00},
                                           LaneCase{"BigByte1", true, 0x101, Mas::Byte, 0xAAAAAAAA, 0x00AA2233},
                                           LaneCase{"LittleHalfUpper", false, 0x102, Mas::Half, 0xBBCCBBCC, 0xBBCC1100},
                                           LaneCase{"BigHalfUpper", true, 0x102, Mas::Half, 0xBBCCBBCC, 0x0011BBCC},
                                           LaneCase{"WordIgnoresLowAddressBits", false, 0x103, Mas::Word, 0x01020304,
                                                    0x01020304}),
                         [](const auto& info) { return info.param.name; });

TEST(Memory, ReadOnlyRegionIgnoresAndCountsBusWritesButTakesPokes) {
    Memory m;
    const int rom = m.AddRom(0x400000, 0x1000, "flash");
    ASSERT_EQ(rom, 1);
    ASSERT_TRUE(m.Poke32(0x400000, 0x12345678));
    EXPECT_TRUE(m.Write(Access(CycleType::Write, 0x400000, Mas::Word, 0)));
    EXPECT_EQ(m.Word(0x400000), 0x12345678u);
    EXPECT_EQ(m.IgnoredWrites(rom), 1u);
    EXPECT_EQ(m.Count(rom, AccessKind::Write, Mas::Word), 0u);
    EXPECT_EQ(m.RegionName(rom), "flash");
}

TEST(Memory, HostPeekAndPokeRefuseAnyUnmappedByte) {
    Memory m;
    std::uint32_t v = 0xFEEDFACE;
    EXPECT_FALSE(m.Peek32(Memory::kDefaultRamSize - 2, v));
    EXPECT_EQ(v, 0xFEEDFACEu);
    EXPECT_FALSE(m.Poke16(Memory::kDefaultRamSize - 1, 0xFFFF));
    std::uint8_t last = 1;
    ASSERT_TRUE(m.Peek8(Memory::kDefaultRamSize - 1, last));
    EXPECT_EQ(last, 0u);  // the half-poke wrote nothing
}

// A program's bus traffic, counted per kind and size: the loop below runs
// its body four times.
TEST_F(CoreTest, CountersShowWhatTheCoreDroveOnTheBus) {
    constexpr std::uint32_t kLdrbPost = 0xE4D13001;  // LDRB r3, [r1], #1
    constexpr std::uint32_t kStrhPost = 0xE0C230B2;  // STRH r3, [r2], #2
    constexpr std::uint32_t kSubs = 0xE2544001;      // SUBS r4, r4, #1
    constexpr std::uint32_t kBne = 0x1AFFFFFB;       // BNE back to the LDRB
    cpu.SetReg(1, kDataBase);
    cpu.SetReg(2, kDataBase + 0x100);
    cpu.SetReg(4, 4);
    mem.ResetCounters();
    RunArm({kLdrbPost, kStrhPost, kSubs, kBne});
    EXPECT_EQ(mem.Count(AccessKind::Read, Mas::Byte), 4u);
    EXPECT_EQ(mem.Count(AccessKind::Write, Mas::Half), 4u);
    EXPECT_EQ(mem.Count(AccessKind::Read, Mas::Word), 0u);
    EXPECT_EQ(mem.Count(AccessKind::Write, Mas::Word), 0u);
    EXPECT_EQ(mem.Count(AccessKind::Fetch, Mas::Word), mem.Count(AccessKind::Fetch));
}

// BIGEND: the core takes bytes and halfwords from the other lanes, and
// Thumb fetches take the other halfword.
TEST_F(CoreTest, BigEndianCoreLoadsAndFetchesFromItsLanes) {
    constexpr std::uint32_t kLdrb1 = 0xE5D10001;  // LDRB r0, [r1, #1]
    constexpr std::uint32_t kLdrh2 = 0xE1D120B2;  // LDRH r2, [r1, #2]
    constexpr std::uint32_t kLdr = 0xE5913000;    // LDR r3, [r1]
    mem.SetBigEndian(true);
    cpu.SetBigEndian(true);
    const std::uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
    ASSERT_TRUE(mem.PokeBytes(kDataBase, bytes));
    cpu.SetReg(1, kDataBase);
    RunArm({kLdrb1, kLdrh2, kLdr});
    EXPECT_EQ(cpu.Reg(0), 0x22u);
    EXPECT_EQ(cpu.Reg(2), 0x3344u);
    EXPECT_EQ(cpu.Reg(3), 0x11223344u);

    constexpr std::uint16_t kMovsR5_7 = 0x2507;  // MOVS r5, #7
    RunThumb({kThumbNop, kMovsR5_7});
    EXPECT_EQ(cpu.Reg(5), 7u);
}

}  // namespace
}  // namespace simtest
