// ELF32 files built byte by byte for the tests of the program loaders:
// header, program headers, the segment bytes, then (with symbols) .symtab,
// .strtab and a null section.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testelf {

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

// An ARM ELF32 executable of either byte order.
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
        for (int i = 0; i < 4; ++i)
            f[off + static_cast<std::size_t>(bigEndian ? 3 - i : i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

}  // namespace testelf
