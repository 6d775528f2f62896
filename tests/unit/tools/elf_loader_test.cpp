// The program-image loader: ELF32 files built here byte by byte, good and bad.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/common/image.h"

namespace {

struct SegmentDef {
    std::uint32_t paddr;
    std::vector<std::uint8_t> bytes;
    std::uint32_t memExtra = 0;  // zero-filled bytes beyond the file bytes
};

struct SymbolDef {
    std::string name;
    std::uint32_t value;
    std::uint8_t info;  // binding << 4 | type
};

// Builds a little-endian ARM ELF32 executable: header, program headers, the
// segment bytes, then (with symbols) .symtab, .strtab and a null section.
class ElfBuilder {
public:
    std::uint32_t entry = 0x8000;
    std::vector<SegmentDef> segments;
    std::vector<SymbolDef> symbols;
    bool bigEndian = false;

    std::vector<std::uint8_t> Build() const {
        std::vector<std::uint8_t> f(52, 0);
        const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, static_cast<std::uint8_t>(bigEndian ? 2 : 1), 1};
        std::memcpy(f.data(), ident, sizeof ident);
        Put16(f, 16, 2);   // ET_EXEC
        Put16(f, 18, 40);  // EM_ARM
        Put32(f, 20, 1);
        Put32(f, 24, entry);
        Put32(f, 28, 52);
        Put16(f, 40, 52);
        Put16(f, 42, 32);
        Put16(f, 44, static_cast<std::uint16_t>(segments.size()));
        Put16(f, 46, 40);
        f.resize(52 + 32 * segments.size(), 0);
        for (std::size_t i = 0; i < segments.size(); ++i) {
            std::size_t ph = 52 + 32 * i;
            const SegmentDef& s = segments[i];
            Put32(f, ph, 1);  // PT_LOAD
            Put32(f, ph + 4, static_cast<std::uint32_t>(f.size()));
            Put32(f, ph + 8, s.paddr + 0x10000000);  // virtual address differs: loading uses p_paddr
            Put32(f, ph + 12, s.paddr);
            Put32(f, ph + 16, static_cast<std::uint32_t>(s.bytes.size()));
            Put32(f, ph + 20, static_cast<std::uint32_t>(s.bytes.size()) + s.memExtra);
            f.insert(f.end(), s.bytes.begin(), s.bytes.end());
        }
        if (!symbols.empty()) {
            std::vector<std::uint8_t> strtab(1, 0), symtab(16, 0);
            for (const SymbolDef& s : symbols) {
                std::vector<std::uint8_t> e(16, 0);
                Put32(e, 0, static_cast<std::uint32_t>(strtab.size()));
                Put32(e, 4, s.value);
                e[12] = s.info;
                symtab.insert(symtab.end(), e.begin(), e.end());
                strtab.insert(strtab.end(), s.name.begin(), s.name.end());
                strtab.push_back(0);
            }
            std::uint32_t symOff = static_cast<std::uint32_t>(f.size());
            f.insert(f.end(), symtab.begin(), symtab.end());
            std::uint32_t strOff = static_cast<std::uint32_t>(f.size());
            f.insert(f.end(), strtab.begin(), strtab.end());
            std::uint32_t shoff = static_cast<std::uint32_t>(f.size());
            f.resize(f.size() + 3 * 40, 0);
            std::size_t sym = shoff + 40, str = shoff + 80;
            Put32(f, sym + 4, 2);  // SHT_SYMTAB
            Put32(f, sym + 16, symOff);
            Put32(f, sym + 20, static_cast<std::uint32_t>(symtab.size()));
            Put32(f, sym + 24, 2);  // its string table is section 2
            Put32(f, sym + 36, 16);
            Put32(f, str + 4, 3);  // SHT_STRTAB
            Put32(f, str + 16, strOff);
            Put32(f, str + 20, static_cast<std::uint32_t>(strtab.size()));
            Put32(f, 32, shoff);
            Put16(f, 48, 3);
        }
        return f;
    }

    void Put16(std::vector<std::uint8_t>& f, std::size_t off, std::uint16_t v) const {
        f[off + (bigEndian ? 1 : 0)] = static_cast<std::uint8_t>(v);
        f[off + (bigEndian ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
    }
    void Put32(std::vector<std::uint8_t>& f, std::size_t off, std::uint32_t v) const {
        for (int i = 0; i < 4; ++i) f[off + static_cast<std::size_t>(bigEndian ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

ElfBuilder TwoSegmentProgram() {
    ElfBuilder b;
    b.segments = {{0x8000, {1, 2, 3, 4, 5, 6, 7, 8}, 0}, {0x9000, {9, 10, 11}, 64}};
    b.symbols = {{"main", 0x8004, 0x12}, {"thumb_fn", 0x8101, 0x12}, {"$t", 0x8100, 0x00}, {"$a", 0x8000, 0x00},
                 {"$d.literal", 0x8200, 0x00}, {"counter", 0x9000, 0x11}};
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
    EXPECT_EQ(image.FindSymbol("thumb_fn")->value, 0x8101u);
    EXPECT_FALSE(image.FindSymbol("$a"));  // mapping symbols name nothing
    EXPECT_FALSE(image.FindSymbol("missing"));
}

TEST(ElfLoader, MappingSymbolsTellArmFromThumbCode) {
    tools::Image image;
    ASSERT_TRUE(tools::ParseElf(TwoSegmentProgram().Build(), &image));
    EXPECT_FALSE(image.IsThumbCode(0x7FFC).has_value()) << "before any mapping symbol";
    EXPECT_EQ(image.IsThumbCode(0x8000), std::optional<bool>(false));
    EXPECT_EQ(image.IsThumbCode(0x80FC), std::optional<bool>(false));
    EXPECT_EQ(image.IsThumbCode(0x8100), std::optional<bool>(true));
    EXPECT_EQ(image.IsThumbCode(0x81FE), std::optional<bool>(true));
    EXPECT_FALSE(image.IsThumbCode(0x8200).has_value()) << "literal data";
}

TEST(ElfLoader, ReadsBigEndianFiles) {
    ElfBuilder b = TwoSegmentProgram();
    b.bigEndian = true;
    tools::Image image;
    ASSERT_TRUE(tools::ParseElf(b.Build(), &image));
    EXPECT_TRUE(image.bigEndian);
    EXPECT_EQ(image.entry, 0x8000u);
    EXPECT_EQ(image.FindSymbol("counter")->value, 0x9000u);
}

struct BadCase {
    const char* name;
    std::vector<std::uint8_t> (*make)();
    const char* message;
};

std::vector<std::uint8_t> Truncated() {
    auto f = TwoSegmentProgram().Build();
    f.resize(40);
    return f;
}
std::vector<std::uint8_t> CutInsideProgramHeaders() {
    auto f = TwoSegmentProgram().Build();
    f.resize(52 + 40);
    return f;
}
std::vector<std::uint8_t> SegmentBeyondFile() {
    ElfBuilder b;
    b.segments = {{0x8000, std::vector<std::uint8_t>(64, 0xAA), 0}};
    auto f = b.Build();
    f.resize(f.size() - 10);
    return f;
}
std::vector<std::uint8_t> OverlappingSegments() {
    ElfBuilder b;
    b.segments = {{0x8000, std::vector<std::uint8_t>(16, 1), 0}, {0x800C, std::vector<std::uint8_t>(8, 2), 0}};
    return b.Build();
}
std::vector<std::uint8_t> PastAddressSpace() {
    ElfBuilder b;
    b.segments = {{0xFFFFFFF8u, std::vector<std::uint8_t>(16, 1), 0}};
    return b.Build();
}
std::vector<std::uint8_t> WrongMachine() {
    auto f = TwoSegmentProgram().Build();
    f[18] = 3;  // EM_386
    return f;
}
std::vector<std::uint8_t> SixtyFourBit() {
    auto f = TwoSegmentProgram().Build();
    f[4] = 2;
    return f;
}
std::vector<std::uint8_t> SymbolNameOutsideStrings() {
    auto f = TwoSegmentProgram().Build();
    // The first symbol after the null entry: its name offset.
    std::uint32_t shoff = f[32] | f[33] << 8 | f[34] << 16 | static_cast<std::uint32_t>(f[35]) << 24;
    std::size_t symSection = shoff + 40;
    std::uint32_t symOff = f[symSection + 16] | f[symSection + 17] << 8;
    f[symOff + 16] = 0xFF;
    f[symOff + 17] = 0xFF;
    return f;
}
std::vector<std::uint8_t> SectionHeadersBeyondFile() {
    auto f = TwoSegmentProgram().Build();
    f.resize(f.size() - 20);
    return f;
}
std::vector<std::uint8_t> NoLoadableBytes() {
    ElfBuilder b;
    b.segments = {{0x8000, {}, 128}};
    return b.Build();
}

TEST(ElfLoader, RefusesMalformedFilesWithAClearMessage) {
    const BadCase cases[] = {
        {"truncated header", Truncated, "truncated header"},
        {"program headers cut", CutInsideProgramHeaders, "program headers lie beyond the end of the file"},
        {"segment beyond the file", SegmentBeyondFile, "lies beyond the end of the file"},
        {"overlapping segments", OverlappingSegments, "overlap at 0x800c"},
        {"past the address space", PastAddressSpace, "runs past the end of the address space"},
        {"not ARM", WrongMachine, "not an ARM program"},
        {"64-bit", SixtyFourBit, "not a 32-bit ELF file"},
        {"symbol name outside", SymbolNameOutsideStrings, "symbol name lies outside its string table"},
        {"section headers cut", SectionHeadersBeyondFile, "section headers lie beyond the end of the file"},
        {"nothing to load", NoLoadableBytes, "no loadable segment"},
    };
    for (const BadCase& c : cases) {
        tools::Image image;
        tools::Status s = tools::ParseElf(c.make(), &image);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(s.message().find(c.message), std::string::npos) << c.name << ": " << s.message();
        EXPECT_EQ(s.message().rfind("bad ELF file: ", 0), 0u) << c.name;
    }
}

TEST(ElfLoader, EveryTruncationOfAGoodFileIsRefused) {
    auto good = TwoSegmentProgram().Build();
    for (std::size_t n = 0; n < good.size(); ++n) {
        std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        tools::Image image;
        EXPECT_FALSE(tools::ParseElf(cut, &image)) << "accepted a file cut to " << n << " bytes";
    }
}

}  // namespace
