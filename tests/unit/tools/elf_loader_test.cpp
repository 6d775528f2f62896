// The program-image loader: ELF32 files built here byte by byte, good and bad.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/common/elf_builder.h"
#include "tools/common/image.h"

namespace {

using testelf::ElfBuilder;

// The common good file, which many of the bad cases below start from and then damage. Its symbols
// are listed out of address order ($t at 0x8100 before $a at 0x8000), so a lookup by address
// cannot lean on file order.
ElfBuilder TwoSegmentProgram() {
    ElfBuilder b;
    b.segments = {{0x8000, {1, 2, 3, 4, 5, 6, 7, 8}, 0}, {0x9000, {9, 10, 11}, 64}};
    // The last field is the ELF symbol info byte, binding in the high half and type in the low:
    // 0x12 is a global function, 0x11 a global object, 0x00 a local without type, as mapping
    // symbols are.
    b.symbols = {{"main", 0x8004, 0x12}, {"thumb_fn", 0x8101, 0x12},   {"$t", 0x8100, 0x00},
                 {"$a", 0x8000, 0x00},   {"$d.literal", 0x8200, 0x00}, {"counter", 0x9000, 0x11}};
    return b;
}

TEST(ElfLoader, LoadsSegmentsByPhysicalAddressWithEntryAndSymbols) {
    tools::Image image;
    tools::Status s = tools::ParseElf(TwoSegmentProgram().Build(), &image);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(image.entry, 0x8000u);
    ASSERT_EQ(image.segments.size(), 2u);
    EXPECT_EQ(image.segments[0].address, 0x8000u);
    EXPECT_EQ(image.segments[0].bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(image.segments[1].address, 0x9000u);
    EXPECT_EQ(image.segments[1].bytes.size(), 3u);  // zero fill is not part of the download
    ASSERT_TRUE(image.FindSymbol("main"));
    EXPECT_EQ(image.FindSymbol("main")->value, 0x8004u);
    // The value keeps bit 0, which marks a Thumb function; the code itself starts at 0x8100.
    EXPECT_EQ(image.FindSymbol("thumb_fn")->value, 0x8101u);
    EXPECT_FALSE(image.FindSymbol("$a"));  // mapping symbols name nothing
    EXPECT_FALSE(image.FindSymbol("missing"));
}

// The nearest mapping symbol at or below an address decides: $a covers 0x8000 to 0x80FF, $t 0x8100
// to 0x81FF, and $d from 0x8200 on. The queries sit on both sides of each border. Most lie outside
// the segments' bytes, so the answer has to come from the symbols alone.
TEST(ElfLoader, MappingSymbolsTellArmFromThumbCode) {
    tools::Image image;
    ASSERT_TRUE(tools::ParseElf(TwoSegmentProgram().Build(), &image));
    EXPECT_FALSE(image.IsThumbCode(0x7FFC).has_value()) << "before any mapping symbol";
    EXPECT_EQ(image.IsThumbCode(0x8000), std::optional<bool>(false));
    EXPECT_EQ(image.IsThumbCode(0x80FC), std::optional<bool>(false));
    EXPECT_EQ(image.IsThumbCode(0x8100), std::optional<bool>(true));
    EXPECT_EQ(image.IsThumbCode(0x81FE), std::optional<bool>(true));
    // Data is neither ARM nor Thumb, so it gives no value, just as an unmapped address does. The
    // suffix in "$d.literal" must not hide the mapping symbol.
    EXPECT_FALSE(image.IsThumbCode(0x8200).has_value()) << "literal data";
}

// The same program in the other byte order has to give the same numbers, so each multi-byte field
// must be read in the order the file declares.
TEST(ElfLoader, ReadsBigEndianFiles) {
    ElfBuilder b = TwoSegmentProgram();
    b.bigEndian = true;
    tools::Image image;
    ASSERT_TRUE(tools::ParseElf(b.Build(), &image));
    EXPECT_TRUE(image.bigEndian);
    EXPECT_EQ(image.entry, 0x8000u);
    EXPECT_EQ(image.FindSymbol("counter")->value, 0x9000u);
}

// One way to spoil a file: make builds the bytes, and message is a part of the text the parser
// must answer with, not the whole of it.
struct BadCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    const char* message;
};

std::vector<std::uint8_t> Truncated() {
    auto f = TwoSegmentProgram().Build();
    // An ELF32 header takes 52 bytes, so 40 end inside it.
    f.resize(40);
    return f;
}
std::vector<std::uint8_t> CutInsideProgramHeaders() {
    auto f = TwoSegmentProgram().Build();
    // Two program headers of 32 bytes need 64 after the 52-byte file header; with 40 the first is
    // whole and the second is cut after 8.
    f.resize(52 + 40);
    return f;
}
std::vector<std::uint8_t> SegmentBeyondFile() {
    ElfBuilder b;
    b.segments = {{0x8000, std::vector<std::uint8_t>(64, 0xAA), 0}};
    auto f = b.Build();
    // The program header still claims all 64 bytes, so the claimed range now ends past the file.
    f.resize(f.size() - 10);
    return f;
}
std::vector<std::uint8_t> OverlappingSegments() {
    ElfBuilder b;
    // The first segment covers 0x8000 to 0x800F and the second starts at 0x800C, so four bytes are
    // claimed twice. The message names the first shared address.
    b.segments = {{0x8000, std::vector<std::uint8_t>(16, 1), 0}, {0x800C, std::vector<std::uint8_t>(8, 2), 0}};
    return b.Build();
}
std::vector<std::uint8_t> PastAddressSpace() {
    ElfBuilder b;
    // The end would be 0xFFFFFFF8 + 16 = 0x100000008, which wraps to 8 in 32 bits; a wrapped end
    // would look lower than the start.
    b.segments = {{0xFFFFFFF8u, std::vector<std::uint8_t>(16, 1), 0}};
    return b.Build();
}
std::vector<std::uint8_t> WrongMachine() {
    auto f = TwoSegmentProgram().Build();
    // The machine field follows 16 identification bytes and the two-byte file type. ARM is 40,
    // whose high byte is zero, so changing the low byte is enough.
    f[18] = 3;  // EM_386
    return f;
}
std::vector<std::uint8_t> SixtyFourBit() {
    auto f = TwoSegmentProgram().Build();
    // Byte 4 is the file class: 1 for 32-bit, 2 for 64-bit.
    f[4] = 2;
    return f;
}
std::vector<std::uint8_t> SymbolNameOutsideStrings() {
    auto f = TwoSegmentProgram().Build();
    // The first symbol after the null entry: its name offset.
    std::uint32_t shoff = f[32] | f[33] << 8 | f[34] << 16 | static_cast<std::uint32_t>(f[35]) << 24;
    // Section headers are 40 bytes and entry 0 is the null one, so this is entry 1, taken to be
    // the symbol table.
    std::size_t symSection = shoff + 40;
    // Offset 16 in a section header is the section's place in the file. Two bytes of it suffice
    // while the table starts below 0x10000.
    std::uint32_t symOff = f[symSection + 16] | f[symSection + 17] << 8;
    // Symbol entries are 16 bytes and begin with the name offset; skipping the null entry lands on
    // the first real one. Its name offset becomes 0xFFFF, far past this small string table.
    f[symOff + 16] = 0xFF;
    f[symOff + 17] = 0xFF;
    return f;
}
// Many symbols all named by one long string: the names together are far
// longer than the file.
std::vector<std::uint8_t> OneLongNameForManySymbols() {
    ElfBuilder b;
    b.segments = {{0x8000, {1, 2, 3, 4}, 0}};
    b.symbols = {{std::string(64 * 1024, 'a'), 0x8000, 0x12}};
    // These short names only reserve 100 symbol entries; the loop below points them all at the
    // long name.
    for (int k = 0; k < 100; ++k) b.symbols.push_back({"b", 0x8000, 0x12});
    auto f = b.Build();
    auto u32 = [&f](std::size_t at) {
        return f[at] | f[at + 1] << 8 | f[at + 2] << 16 | static_cast<std::uint32_t>(f[at + 3]) << 24;
    };
    const std::uint32_t symOff = u32(u32(32) + 40 + 16);
    // Entry 0 is null and entry 1 has the long name, so the hundred others are 2 to 101. Together
    // the names come to 101 * 65536 = 6619136 characters, while the file holds the text once.
    for (int k = 2; k <= 101; ++k) {  // every entry after the long name's: its name offset 1
        const std::size_t e = symOff + 16 * static_cast<std::size_t>(k);
        f[e] = 1;
        f[e + 1] = f[e + 2] = f[e + 3] = 0;
    }
    return f;
}
std::vector<std::uint8_t> SectionHeadersBeyondFile() {
    auto f = TwoSegmentProgram().Build();
    // Half of one 40-byte section header goes missing from the end of the file.
    f.resize(f.size() - 20);
    return f;
}
std::vector<std::uint8_t> NoLoadableBytes() {
    ElfBuilder b;
    // The segment has only zero fill and no bytes in the file, so there is nothing to download.
    b.segments = {{0x8000, {}, 128}};
    return b.Build();
}

TEST(ElfLoader, RefusesMalformedFilesWithAClearMessage) {
    const BadCase cases[] = {
        // clang-format off
        {"truncated header", Truncated, "truncated header"},
        {"program headers cut", CutInsideProgramHeaders, "program headers lie beyond the end of the file"},
        {"segment beyond the file", SegmentBeyondFile, "lies beyond the end of the file"},
        {"overlapping segments", OverlappingSegments, "overlap at 0x800c"},
        {"past the address space", PastAddressSpace, "runs past the end of the address space"},
        {"not ARM", WrongMachine, "not an ARM program"},
        {"64-bit", SixtyFourBit, "not a 32-bit ELF file"},
        {"symbol name outside", SymbolNameOutsideStrings, "symbol name lies outside its string table"},
        {"section headers cut", SectionHeadersBeyondFile, "section headers lie beyond the end of the file"},
        {"one long name for many symbols", OneLongNameForManySymbols, "symbol names longer in all than the file"},
        {"nothing to load", NoLoadableBytes, "no loadable segment"},
        // clang-format on
    };
    for (const BadCase& c : cases) {
        tools::Image image;
        tools::Status s = tools::ParseElf(c.make(), &image);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(s.message().find(c.message), std::string::npos) << c.name << ": " << s.message();
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the common prefix.
        EXPECT_EQ(s.message().rfind("bad ELF file: ", 0), 0u) << c.name;
    }
}

// The loop stops one byte short of the full size, so the longest cut file lacks a single byte.
// Even that is refused, because the section headers stand at the end.
TEST(ElfLoader, EveryTruncationOfAGoodFileIsRefused) {
    auto good = TwoSegmentProgram().Build();
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        tools::Image image;
        EXPECT_FALSE(tools::ParseElf(cut, &image)) << "accepted a file cut to " << n << " bytes";
    }
}

}  // namespace
