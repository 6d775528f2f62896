// Where SYS_HEAPINFO puts a program's stack and heap, from the memory the
// tool knows and the pieces of the program it loaded.
#include <gtest/gtest.h>

#include "tools/common/heap_info.h"

namespace {

using namespace tools;

struct Layout {
    const char* name;
    const char* ranges;  // --semihosting-memory text; "" for none known
    std::vector<MemoryRange> pieces;
    std::uint32_t stack;
    bool known;
    HeapInfoWords words;
};

class HeapInfoLayout : public testing::TestWithParam<Layout> {};

TEST_P(HeapInfoLayout, PlacesTheStackAtTheTopOfTheProgramsRamAndTheHeapAfterIt) {
    const Layout& l = GetParam();
    TargetRanges ranges;
    if (*l.ranges != '\0') {
        ASSERT_TRUE(ParseRanges(l.ranges, &ranges));
    }
    ProgramMemory program(ranges);
    program.set_stack_size(l.stack);
    for (const MemoryRange& p : l.pieces) program.NoteLoaded(p.base, p.size);
    const std::optional<HeapInfoWords> w = program.HeapInfo();
    ASSERT_EQ(w.has_value(), l.known);
    if (!w) return;
    EXPECT_EQ(w->heapBase, l.words.heapBase);
    EXPECT_EQ(w->heapLimit, l.words.heapLimit);
    EXPECT_EQ(w->stackBase, l.words.stackBase);
    EXPECT_EQ(w->stackLimit, l.words.stackLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, HeapInfoLayout,
    testing::Values(
        // newlib's own layout on the simulated board's default RAM: code
        // from 0x8000, data and its zero fill up to 0x15a04.
        Layout{"DefaultBoard", "0:0x100000", {{0x8000, 0xbde8}, {0x14de8, 0xc1c}}, kDefaultStackBytes, true,
               {0x15a08, 0xF0000, 0x100000, 0xF0000}},
        // The program in the second of two RAM ranges; vectors RAM below.
        Layout{"SecondRange", "0:0x1000,0x40000000:0x100000", {{0x40000000, 0x2000}}, 0x1000, true,
               {0x40002000, 0x400FF000, 0x40100000, 0x400FF000}},
        // A stack bigger than the room left: the heap is empty, the stack
        // takes what there is.
        Layout{"StackLargerThanTheRoom", "0x40000000:0x8000", {{0x40000000, 0x6000}}, 0x4000, true,
               {0x40006000, 0x40006000, 0x40008000, 0x40006000}},
        // RAM up to the end of the address space: the top word's stack base.
        Layout{"RamAtTheTopOfTheAddressSpace", "0xFFFF0000:0x10000", {{0xFFFF0000, 0x100}}, 0x100, true,
               {0xFFFF0100, 0xFFFFFEF8, 0xFFFFFFF8, 0xFFFFFEF8}},
        // An end that is not 8-byte aligned.
        Layout{"UnalignedTop", "0:0x100006", {{0x8000, 0x10}}, 0x1000, true, {0x8010, 0xFF000, 0x100000, 0xFF000}},
        // The program in ROM, one RAM range: the stack known, the heap's
        // start not.
        Layout{"ProgramInRom", "0:0x10000:ro,0x40000000:0x8000", {{0, 0x4000}}, 0x1000, true,
               {0, 0x40007000, 0x40008000, 0x40007000}},
        // The stack size rounds up to the stack's alignment.
        Layout{"StackSizeRoundsUp", "0:0x100000", {{0x8000, 0x100}}, 0xFFF, true,
               {0x8100, 0xFF000, 0x100000, 0xFF000}},
        Layout{"NothingKnown", "", {{0x8000, 0x100}}, kDefaultStackBytes, false, {}},
        Layout{"RomOnly", "0:0x100000:ro", {{0x8000, 0x100}}, kDefaultStackBytes, false, {}},
        // Two RAM ranges and nothing loaded: which one is the program's is
        // not known.
        Layout{"TwoRangesNoProgram", "0:0x1000,0x40000000:0x1000", {}, kDefaultStackBytes, false, {}}),
    [](const testing::TestParamInfo<Layout>& i) { return std::string(i.param.name); });

TEST(HeapInfoOptions, TheStackSizeIsOneByteTo2GiB) {
    EXPECT_EQ(ParseStackSize("0x10000"), 0x10000u);
    EXPECT_EQ(ParseStackSize("4096"), 4096u);
    for (const char* bad : {"", "0", "-1", "0x80000000", "64k", "0x"}) EXPECT_FALSE(ParseStackSize(bad)) << bad;
}

}  // namespace
