// Program images: raw bytes and ELF32 files built here byte by byte, the
// good ones loaded by physical address with their symbols, the broken ones
// refused with nothing written.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "sim/mem/image.h"
#include "tests/common/elf_builder.h"

namespace simtest {
namespace {

using sim::ImageError;

// Field offsets of the ELF32 headers this test writes.
constexpr std::size_t kEhdr = 52, kPhdr = 32, kShdr = 40, kSym = 16;
// The values are picked to be told apart: the segment covers 0x2000 to 0x200F, kEntry is its
// second word, and the symbol "done" at 0x2010 is the first address past it.
constexpr std::uint32_t kPhysical = 0x2000;
constexpr std::uint32_t kVirtual = 0x80002000;  // differs, to show the physical address is used
constexpr std::uint32_t kEntry = 0x2004;
constexpr std::uint8_t kPayload[] = {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
constexpr std::uint32_t kMemSize = 16;  // 8 bytes of bss after the payload

// Build leaves its bytes in b as well as returning a copy, so a test can damage one field
// afterwards through Put16, Put32 or b itself. Set big before Build: each Put reads it at the time
// of the write, and changing it later would mix byte orders in one file.
struct ElfBuilder {
    bool big = false;
    std::vector<std::uint8_t> b;

    // Writes the low 16 bits of v at file offset at. With big set, Put16(16, 2) stores 0 at 16 and
    // 2 at 17; without it the two swap. b must already reach at + 1, as nothing here grows it.
    void Put16(std::size_t at, std::uint32_t v) {
        b[at + (big ? 1 : 0)] = static_cast<std::uint8_t>(v);
        b[at + (big ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
    }
    void Put32(std::size_t at, std::uint32_t v) {
        // i counts from the least significant byte, so in a big-endian file byte 0 of kEntry,
        // 0x04, goes to at + 3, and in a little-endian one to at + 0.
        for (unsigned i = 0; i < 4; ++i) b[at + (big ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    // Header, one PT_LOAD, the payload, then null/.symtab/.strtab sections
    // with the symbols "main" and "done".
    std::vector<std::uint8_t> Build() {
        // Offsets follow from the sizes: payload at 52 + 32 = 84, strings at 92, symbols at 92 +
        // 11 = 103, section headers at 103 + 48 = 151, and the file ends at 271. The section
        // headers must stay last, because the broken cases find them by counting back from the
        // end.
        const std::size_t payload = kEhdr + kPhdr;
        const char strtab[] = "\0main\0done";
        const std::size_t strOff = payload + sizeof kPayload;
        const std::size_t symOff = strOff + sizeof strtab;
        const std::size_t shOff = symOff + 3 * kSym;
        // The zeros also serve as content: the null symbol, the null section and every field not
        // set below rely on them.
        b.assign(shOff + 3 * kShdr, 0);
        const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, static_cast<std::uint8_t>(big ? 2 : 1), 1};
        std::copy(std::begin(ident), std::end(ident), b.begin());
        Put16(16, 2);   // ET_EXEC
        Put16(18, 40);  // EM_ARM
        Put32(20, 1);
        Put32(24, kEntry);
        Put32(28, kEhdr);  // e_phoff
        Put32(32, static_cast<std::uint32_t>(shOff));
        Put16(40, kEhdr);
        Put16(42, kPhdr);
        Put16(44, 1);
        Put16(46, kShdr);
        Put16(48, 3);
        // PT_LOAD
        Put32(kEhdr + 0, 1);
        Put32(kEhdr + 4, static_cast<std::uint32_t>(payload));
        Put32(kEhdr + 8, kVirtual);
        Put32(kEhdr + 12, kPhysical);
        Put32(kEhdr + 16, sizeof kPayload);
        // Larger than the file size of 8, so the loader has to supply the last 8 bytes as zeros.
        Put32(kEhdr + 20, kMemSize);
        std::copy(std::begin(kPayload), std::end(kPayload), b.begin() + payload);
        std::copy(std::begin(strtab), std::end(strtab), b.begin() + strOff);
        // symbols 1 and 2 (0 is the null symbol)
        Put32(symOff + kSym + 0, 1);
        Put32(symOff + kSym + 4, kEntry);
        b[symOff + kSym + 12] = 0x12;  // STB_GLOBAL, STT_FUNC
        // Names are offsets into strtab: byte 0 is the empty name, "main" takes 1 to 4 and its
        // terminator 5, so "done" starts at 6.
        Put32(symOff + 2 * kSym + 0, 6);
        Put32(symOff + 2 * kSym + 4, 0x2010);
        // section 1: .symtab, linked to section 2: .strtab
        Put32(shOff + kShdr + 4, 2);
        Put32(shOff + kShdr + 16, static_cast<std::uint32_t>(symOff));
        Put32(shOff + kShdr + 20, 3 * kSym);
        // sh_link holds the index of the section with the names; with three sections only 0 to 2
        // exist, which is why a broken case uses 9.
        Put32(shOff + kShdr + 24, 2);
        Put32(shOff + kShdr + 36, kSym);
        Put32(shOff + 2 * kShdr + 4, 3);
        Put32(shOff + 2 * kShdr + 16, static_cast<std::uint32_t>(strOff));
        Put32(shOff + 2 * kShdr + 20, sizeof strtab);
        return b;
    }
};

// The 0x55 fill makes a skipped zero fill visible and shows that loading stops at kMemSize. The
// payload is compared byte by byte, so the same values are expected for both byte orders.
TEST(ElfLoader, LoadsByPhysicalAddressZeroFillsAndReadsEntryAndSymbols) {
    for (bool big : {false, true}) {
        sim::Memory mem;
        mem.Fill(0x55);
        ElfBuilder e;
        e.big = big;
        const std::vector<std::uint8_t> file = e.Build();
        sim::ElfImage image;
        ASSERT_EQ(sim::LoadElf(mem, file, image), ImageError::None) << big;
        EXPECT_EQ(image.entry, kEntry);
        EXPECT_EQ(image.bigEndian, big);
        std::uint8_t loaded[kMemSize];
        ASSERT_TRUE(mem.PeekBytes(kPhysical, loaded));
        for (unsigned i = 0; i < kMemSize; ++i)
            EXPECT_EQ(loaded[i], i < sizeof kPayload ? kPayload[i] : 0) << "byte " << i;
        std::uint8_t after = 0;
        ASSERT_TRUE(mem.Peek8(kPhysical + kMemSize, after));
        EXPECT_EQ(after, 0x55);
        EXPECT_EQ(image.Symbol("main"), kEntry);
        EXPECT_EQ(image.Symbol("done"), 0x2010u);
        EXPECT_FALSE(image.Symbol("absent").has_value());
    }
}

// breakIt receives a finished, valid file and does a single piece of damage, so the expected error
// can be traced to that damage alone.
struct BrokenCase {
    const char* name;
    std::function<void(ElfBuilder&)> breakIt;
    ImageError expected;
};

class BrokenElf : public ::testing::TestWithParam<BrokenCase> {};

// Uses e.b rather than Build's return value, since breakIt changes the builder's own bytes.
TEST_P(BrokenElf, IsRefusedAndNothingIsWritten) {
    sim::Memory mem;
    mem.Fill(0x55);
    ElfBuilder e;
    e.Build();
    GetParam().breakIt(e);
    sim::ElfImage image;
    EXPECT_EQ(sim::LoadElf(mem, e.b, image), GetParam().expected);
    std::uint8_t first = 0;
    ASSERT_TRUE(mem.Peek8(kPhysical, first));
    EXPECT_EQ(first, 0x55);
}

// Address cases by number: 0xFFFFFFF8 + 16 runs past 32 bits, while 0x00FFFFF8 + 16 does not wrap
// but lies beyond the default RAM. A memory size of 4 is below the file size of 8.
INSTANTIATE_TEST_SUITE_P(
    Checks, BrokenElf,
    ::testing::Values(
        BrokenCase{"Empty", [](ElfBuilder& e) { e.b.clear(); }, ImageError::NotElf},
        BrokenCase{"BadMagic", [](ElfBuilder& e) { e.b[1] = 'X'; }, ImageError::NotElf},
        BrokenCase{"Elf64", [](ElfBuilder& e) { e.b[4] = 2; }, ImageError::NotElf32},
        BrokenCase{"UnknownByteOrder", [](ElfBuilder& e) { e.b[5] = 3; }, ImageError::BadEncoding},
        BrokenCase{"HeaderCut", [](ElfBuilder& e) { e.b.resize(40); }, ImageError::Truncated},
        BrokenCase{"NotArm", [](ElfBuilder& e) { e.Put16(18, 3); }, ImageError::NotArm},
        BrokenCase{"Relocatable", [](ElfBuilder& e) { e.Put16(16, 1); }, ImageError::NotExecutable},
        BrokenCase{"ProgramHeadersPastEnd", [](ElfBuilder& e) { e.Put16(44, 0xFFFF); }, ImageError::Truncated},
        BrokenCase{"NoProgramHeaders", [](ElfBuilder& e) { e.Put16(44, 0); }, ImageError::NoProgramHeaders},
        BrokenCase{"SegmentDataPastEnd", [](ElfBuilder& e) { e.Put32(kEhdr + 4, 0xFFFFFFF0); }, ImageError::Truncated},
        BrokenCase{"FileSizeOverMemSize", [](ElfBuilder& e) { e.Put32(kEhdr + 20, 4); }, ImageError::BadSegment},
        BrokenCase{"SegmentWrapsAddressSpace", [](ElfBuilder& e) { e.Put32(kEhdr + 12, 0xFFFFFFF8); },
                   ImageError::BadSegment},
        BrokenCase{"SegmentOutsideMemory", [](ElfBuilder& e) { e.Put32(kEhdr + 12, 0x00FFFFF8); },
                   ImageError::Unmapped},
        BrokenCase{"SectionHeadersPastEnd", [](ElfBuilder& e) { e.Put32(32, 0x7FFFFFFF); }, ImageError::Truncated},
        BrokenCase{"SymbolTablePastEnd",
                   [](ElfBuilder& e) {
                       // Two headers back from the end, 271 - 80 = 191, is section 1, .symtab; its
                       // size field is at + 20 and its link at + 24.
                       const std::size_t sym = e.b.size() - 2 * kShdr;
                       e.Put32(sym + 20, 0x10000);
                   },
                   ImageError::Truncated},
        BrokenCase{"StringTableLinkOutOfRange", [](ElfBuilder& e) { e.Put32(e.b.size() - 2 * kShdr + 24, 9); },
                   ImageError::Truncated}),
    [](const auto& info) { return info.param.name; });

// Many segments load as one pass over them; overlapping ones are refused
// before anything is written.
TEST(ElfLoader, ManySegmentsLoadAndOverlappingOnesAreRefused) {
    testelf::ElfBuilder many;
    // 65535 is the largest count a 16-bit e_phnum holds, and 65535 * 16 = 0xFFFF0 bytes still fit
    // in the default RAM.
    constexpr std::uint32_t kSegments = 65535, kBytes = 16;
    for (std::uint32_t i = 0; i < kSegments; ++i)
        many.segments.push_back({i * kBytes, std::vector<std::uint8_t>(kBytes, static_cast<std::uint8_t>(i)), 0});
    sim::Memory mem;
    sim::ElfImage image;
    ASSERT_EQ(sim::LoadElf(mem, many.Build(), image), ImageError::None);
    EXPECT_EQ(image.segments.size(), kSegments);
    EXPECT_EQ(mem.Word(0), 0u);
    EXPECT_EQ(mem.Word(kBytes), 0x01010101u);
    // The last index is 65534, 0xFFFE, and the cast keeps its low byte 0xFE.
    EXPECT_EQ(mem.Word((kSegments - 1) * kBytes), 0xFEFEFEFEu);

    testelf::ElfBuilder overlapping;
    // The first segment covers 0x1000 to 0x1007, so the second starts inside it, at the address
    // the message must name.
    overlapping.segments = {{0x1000, std::vector<std::uint8_t>(8, 0xAA), 0},
                            {0x1004, std::vector<std::uint8_t>(8, 0xBB), 0}};
    sim::Memory fresh;
    fresh.Fill(0x55);
    std::string message;
    EXPECT_EQ(sim::LoadElf(fresh, overlapping.Build(), image, &message), ImageError::Overlap);
    EXPECT_NE(message.find("overlap at 0x1004"), std::string::npos) << message;
    EXPECT_EQ(fresh.Word(0x1000), 0x55555555u) << "nothing is written";
}

TEST(RawLoader, WritesBytesOrRefusesUnmappedRange) {
    sim::Memory mem;
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(sim::LoadRaw(mem, 0x10, bytes), ImageError::None);
    // The mask drops the fourth byte, which the three-byte load does not write.
    EXPECT_EQ(mem.Word(0x10) & 0xFFFFFF, 0x030201u);
    // Two of the three bytes would fit here; the range is refused as a whole. The next case starts
    // at the last address and would wrap to 0.
    EXPECT_EQ(sim::LoadRaw(mem, sim::Memory::kDefaultRamSize - 2, bytes), ImageError::Unmapped);
    EXPECT_EQ(sim::LoadRaw(mem, 0xFFFFFFFF, bytes), ImageError::Unmapped);
}

TEST(RawLoader, ReadFileBytesOfAMissingFileIsEmpty) {
    EXPECT_FALSE(sim::ReadFileBytes("/nonexistent/arm7jtag/image.bin").has_value());
}

}  // namespace
}  // namespace simtest
