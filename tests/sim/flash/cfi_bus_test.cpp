// The x16 part on the CPU's bus: address bit 1 is chip A0, a word access is
// two chip cycles (the lower address first), byte writes are no commands,
// and the halves of a word follow the board's byte order.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/flash/cfi_bus.h"
#include "sim/mem/memory.h"
#include "tests/common/bus_cycles.h"

namespace {

using sim::BusCycle;
using sim::CycleType;
using sim::Mas;
using Mode = sim::CfiAmdPart::Mode;

constexpr std::uint32_t kBase = 0x01000000;
constexpr sim::CfiAmdPart::Timing kTiming{10, 100, 1000, 5000, 5};

// The CPU address of a chip word.
constexpr std::uint32_t At(std::uint32_t word) { return kBase + 2 * word; }

class CfiBus : public ::testing::TestWithParam<bool> {  // big-endian?
protected:
    CfiBus() : memory(sim::Memory::Empty{}) {
        memory.SetBigEndian(GetParam());
        memory.AddRom(kBase, sim::Am29lv160db().size_bytes, "flash");
        device = std::make_unique<sim::CfiBusDevice>(memory, kBase, sim::Am29lv160db(), now, kTiming);
    }
    bool Write(std::uint32_t address, std::uint32_t data, Mas mas) {
        ++now;
        return device->Write(testsupport::WriteCycle(address, data, mas));
    }
    // A halfword write as the core drives it: the value on both halves.
    void Half(std::uint32_t address, std::uint16_t v) { ASSERT_TRUE(Write(address, v | (v << 16), Mas::Half)); }
    std::uint32_t Read(std::uint32_t address, Mas mas) {
        BusCycle c = testsupport::ReadCycle(address, mas);
        ++now;
        EXPECT_TRUE(device->Read(c));
        return c.data;
    }
    void Command(std::uint16_t command) {
        Half(At(0x555), 0xAA);
        Half(At(0x2AA), 0x55);
        Half(At(0x555), command);
    }
    bool Big() const { return GetParam(); }
    // A word as the bus carries it: the halfword at the lower address in the
    // low half (little-endian) or the high half (big-endian).
    std::uint32_t Pair(std::uint16_t lower, std::uint16_t upper) const {
        return Big() ? (std::uint32_t{lower} << 16) | upper : (std::uint32_t{upper} << 16) | lower;
    }

    sim::Memory memory;
    std::uint64_t now = 0;
    std::unique_ptr<sim::CfiBusDevice> device;
};

TEST_P(CfiBus, CpuAddressBitOneIsChipA0) {
    Command(0x90);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::Autoselect);
    // One word read: chip words 0 and 1, manufacturer then device.
    const std::uint64_t before = device->ChipReads();
    EXPECT_EQ(Read(kBase, Mas::Word), Pair(0x0001, 0x2249));
    EXPECT_EQ(device->ChipReads() - before, 2u);
    // A halfword read is one chip cycle; the core picks its lane.
    EXPECT_EQ(Read(kBase + 2, Mas::Half) & 0xFFFF, 0x2249u);
}

TEST_P(CfiBus, UnlockCyclesAtTheWordAddressesTimesTwo) {
    // The unlock addresses as CPU offsets (chip words 0x2AA and 0x155): no
    // unlock cycles.
    Half(kBase + 0x554, 0xAA);
    Half(kBase + 0x2AA, 0x55);
    Half(kBase + 0x554, 0x90);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::ReadArray);
    Command(0x90);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::Autoselect);
}

TEST_P(CfiBus, ByteWritesAreNoCommands) {
    ASSERT_TRUE(Write(At(0x555), 0xAAAAAAAA, Mas::Byte));
    ASSERT_TRUE(Write(At(0x2AA), 0x55555555, Mas::Byte));
    ASSERT_TRUE(Write(At(0x555), 0x90909090, Mas::Byte));
    EXPECT_EQ(device->ChipWrites(), 0u);
    EXPECT_EQ(device->ByteWritesDropped(), 3u);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::ReadArray);
}

TEST_P(CfiBus, HalfwordWriteTakesTheLaneOfItsAddress) {
    // Different values on the two halves: only the addressed lane counts.
    const std::uint32_t lane0 = 0x0000'00AA, lane1 = 0x00AA'0000;  // AA on D7..0 or D23..16
    // Chip word 0x555 is at CPU offset 0xAAA: bit 1 set, the upper half of a
    // little-endian bus and the lower half of a big-endian one.
    const bool upper = !Big();
    ASSERT_TRUE(Write(At(0x555), upper ? lane1 : lane0, Mas::Half));
    Half(At(0x2AA), 0x55);
    Half(At(0x555), 0x90);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::Autoselect);
    Half(kBase, 0xF0);
    ASSERT_TRUE(Write(At(0x555), upper ? lane0 : lane1, Mas::Half));
    Half(At(0x2AA), 0x55);
    Half(At(0x555), 0x90);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::ReadArray);
}

TEST_P(CfiBus, WordWriteIsTwoChipCyclesLowerAddressFirst) {
    Command(0xA0);
    // The first chip cycle (lower address) is the program data; the second
    // reaches the busy part and is ignored.
    ASSERT_TRUE(Write(kBase + 0x100, Pair(0x1234, 0x0000), Mas::Word));
    EXPECT_EQ(device->ChipWrites(), 5u);
    EXPECT_EQ(device->Part().CurrentMode(), Mode::Programming);
    now += 10;
    EXPECT_EQ(Read(kBase + 0x100, Mas::Word), Pair(0x1234, 0xFFFF));
    std::uint16_t cell = 0;
    ASSERT_TRUE(memory.Peek16(kBase + 0x100, cell));
    EXPECT_EQ(cell, 0x1234);
}

TEST_P(CfiBus, StatusReadsToggleOncePerChipCycle) {
    Command(0xA0);
    Half(kBase + 0x40, 0x0000);
    // A word read is two chip reads: DQ6 differs between its halves.
    const std::uint32_t w = Read(kBase + 0x40, Mas::Word);
    EXPECT_EQ(((w >> 16) ^ w) & 0x40, 0x40u);
}

TEST_P(CfiBus, ArrayReadsAreMemoryReadsInBusOrder) {
    Command(0xA0);
    Half(kBase + 6, 0xBEEF);
    now += 10;
    const std::uint32_t w = Read(kBase + 4, Mas::Word);
    EXPECT_EQ(w, Pair(0xFFFF, 0xBEEF));
    std::uint8_t b = 0;
    ASSERT_TRUE(memory.Peek8(kBase + 6, b));
    EXPECT_EQ(b, Big() ? 0xBE : 0xEF) << "the cell's bytes in the board's byte order";
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, CfiBus, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BigEndian" : "LittleEndian");
                         });

}  // namespace
