// ELF32 reader for program images. Every offset and size taken from the file
// is checked against the file's length (in 64 bits, so no sum can wrap)
// before anything is read through it.
#include <algorithm>
#include <cstring>

#include "tools/common/image.h"

namespace tools {

namespace {

constexpr std::uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kClass32 = 1;      // EI_CLASS: ELFCLASS32
constexpr std::uint8_t kDataLsb = 1;      // EI_DATA: ELFDATA2LSB
constexpr std::uint8_t kDataMsb = 2;      // EI_DATA: ELFDATA2MSB
constexpr std::uint8_t kVersionCurrent = 1;
constexpr std::uint16_t kTypeExec = 2;    // ET_EXEC
constexpr std::uint16_t kTypeDyn = 3;     // ET_DYN
constexpr std::uint16_t kMachineArm = 40; // EM_ARM
constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kPhdrSize = 32;
constexpr std::size_t kShdrSize = 40;
constexpr std::size_t kSymSize = 16;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint32_t kShtStrtab = 3;
constexpr std::uint16_t kShnXindex = 0xFFFF;
constexpr std::uint64_t kAddressSpace = 0x100000000ull;

class Reader {
public:
    Reader(const std::vector<std::uint8_t>& file, bool msb) : f_(file), msb_(msb) {}
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= f_.size() && size <= f_.size() - offset;
    }
    std::uint16_t U16(std::uint64_t off) const {
        const std::uint8_t* p = f_.data() + off;
        return msb_ ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(std::uint64_t off) const {
        const std::uint8_t* p = f_.data() + off;
        if (msb_)
            return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                   static_cast<std::uint32_t>(p[2]) << 8 | p[3];
        return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
               static_cast<std::uint32_t>(p[1]) << 8 | p[0];
    }
    const std::vector<std::uint8_t>& file() const { return f_; }

private:
    const std::vector<std::uint8_t>& f_;
    bool msb_;
};

struct SectionHeader {
    std::uint32_t type, offset, size, link, entsize;
};

Status Fail(const std::string& what) { return Status::Fail("bad ELF file: " + what); }

std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

Status ReadSegments(const Reader& r, std::uint32_t phoff, std::uint16_t phnum, Image* image) {
    struct Range { std::uint64_t begin, end; std::size_t index; };
    std::vector<Range> ranges;
    for (std::uint16_t i = 0; i < phnum; ++i) {
        std::uint64_t ph = static_cast<std::uint64_t>(phoff) + static_cast<std::uint64_t>(i) * kPhdrSize;
        if (r.U32(ph) != kPtLoad) continue;
        std::uint32_t offset = r.U32(ph + 4);
        std::uint32_t paddr = r.U32(ph + 12);
        std::uint32_t filesz = r.U32(ph + 16);
        std::uint32_t memsz = r.U32(ph + 20);
        std::string name = "segment " + std::to_string(i);
        if (filesz > memsz) return Fail(name + " has more file bytes than memory bytes");
        if (!r.Has(offset, filesz))
            return Fail(name + " (offset " + Hex(offset) + ", " + std::to_string(filesz) +
                        " bytes) lies beyond the end of the file");
        if (static_cast<std::uint64_t>(paddr) + filesz > kAddressSpace)
            return Fail(name + " at " + Hex(paddr) + " runs past the end of the address space");
        if (filesz == 0) continue;  // only zero-filled memory: nothing to download
        Segment seg;
        seg.address = paddr;
        seg.bytes.assign(r.file().begin() + offset, r.file().begin() + offset + filesz);
        ranges.push_back({paddr, static_cast<std::uint64_t>(paddr) + filesz, i});
        image->segments.push_back(std::move(seg));
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    for (std::size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].begin < ranges[k - 1].end)
            return Fail("segments " + std::to_string(ranges[k - 1].index) + " and " +
                        std::to_string(ranges[k].index) + " overlap at " + Hex(ranges[k].begin));
    std::sort(image->segments.begin(), image->segments.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    return Status::Ok();
}

Status ReadSymbols(const Reader& r, std::uint32_t shoff, std::uint16_t shnum, Image* image) {
    std::vector<SectionHeader> sh(shnum);
    for (std::uint16_t i = 0; i < shnum; ++i) {
        std::uint64_t p = static_cast<std::uint64_t>(shoff) + static_cast<std::uint64_t>(i) * kShdrSize;
        sh[i] = {r.U32(p + 4), r.U32(p + 16), r.U32(p + 20), r.U32(p + 24), r.U32(p + 36)};
    }
    for (std::uint16_t i = 0; i < shnum; ++i) {
        const SectionHeader& s = sh[i];
        if (s.type != kShtSymtab) continue;
        std::string name = "symbol table (section " + std::to_string(i) + ")";
        if (s.entsize != kSymSize) return Fail(name + " has entries of " + std::to_string(s.entsize) + " bytes");
        if (!r.Has(s.offset, s.size)) return Fail(name + " lies beyond the end of the file");
        if (s.link >= shnum || sh[s.link].type != kShtStrtab) return Fail(name + " has no string table");
        const SectionHeader& str = sh[s.link];
        if (!r.Has(str.offset, str.size)) return Fail("string table of the " + name + " lies beyond the end of the file");
        const char* strings = reinterpret_cast<const char*>(r.file().data() + str.offset);
        for (std::uint64_t k = 1; k < s.size / kSymSize; ++k) {  // entry 0 is the null symbol
            std::uint64_t e = static_cast<std::uint64_t>(s.offset) + k * kSymSize;
            std::uint32_t nameOff = r.U32(e);
            if (nameOff == 0) continue;
            if (nameOff >= str.size) return Fail("a symbol name lies outside its string table");
            const void* nul = std::memchr(strings + nameOff, 0, str.size - nameOff);
            if (nul == nullptr) return Fail("a symbol name is not terminated inside its string table");
            Symbol sym;
            sym.name.assign(strings + nameOff, static_cast<const char*>(nul));
            sym.value = r.U32(e + 4);
            sym.size = r.U32(e + 8);
            std::uint8_t info = r.file()[e + 12];
            sym.type = info & 0xF;
            // ARM mapping symbols ($a, $t, $d, also with a ".suffix") mark
            // code and data; they name nothing.
            if (sym.name[0] == '$') {
                char kind = sym.name.size() > 1 ? sym.name[1] : 0;
                bool mapping = (kind == 'a' || kind == 't' || kind == 'd') && (sym.name.size() == 2 || sym.name[2] == '.');
                if (mapping) image->mappings.push_back({sym.value, kind});
                continue;
            }
            // Locals are kept behind the globals so a lookup finds a global first.
            if ((info >> 4) == 0) sym.type |= 0x100;
            image->symbols.push_back(std::move(sym));
        }
    }
    std::stable_sort(image->mappings.begin(), image->mappings.end(),
                     [](const Mapping& a, const Mapping& b) { return a.address < b.address; });
    std::stable_partition(image->symbols.begin(), image->symbols.end(),
                          [](const Symbol& s) { return (s.type & 0x100) == 0; });
    for (Symbol& s : image->symbols) s.type &= 0xF;
    return Status::Ok();
}

}  // namespace

bool LooksLikeElf(const std::vector<std::uint8_t>& file) {
    return file.size() >= 4 && std::memcmp(file.data(), kElfMagic, 4) == 0;
}

Status ParseElf(const std::vector<std::uint8_t>& file, Image* image) {
    *image = Image{};
    if (!LooksLikeElf(file)) return Fail("no ELF magic");
    if (file.size() < kHeaderSize) return Fail("truncated header (" + std::to_string(file.size()) + " bytes)");
    if (file[4] != kClass32) return Fail("not a 32-bit ELF file");
    if (file[5] != kDataLsb && file[5] != kDataMsb) return Fail("unknown data encoding");
    if (file[6] != kVersionCurrent) return Fail("unknown ELF version");
    Reader r(file, file[5] == kDataMsb);
    std::uint16_t type = r.U16(16);
    if (type != kTypeExec && type != kTypeDyn) return Fail("not an executable (type " + std::to_string(type) + ")");
    if (r.U16(18) != kMachineArm) return Fail("not an ARM program (machine " + std::to_string(r.U16(18)) + ")");
    image->elf = true;
    image->bigEndian = file[5] == kDataMsb;
    image->entry = r.U32(24);
    std::uint32_t phoff = r.U32(28);
    std::uint32_t shoff = r.U32(32);
    std::uint16_t phentsize = r.U16(42);
    std::uint16_t phnum = r.U16(44);
    std::uint16_t shentsize = r.U16(46);
    std::uint16_t shnum = r.U16(48);
    std::uint16_t shstrndx = r.U16(50);

    if (phnum == 0) return Fail("no program headers: nothing to load");
    if (phentsize != kPhdrSize) return Fail("program header entries of " + std::to_string(phentsize) + " bytes");
    if (!r.Has(phoff, static_cast<std::uint64_t>(phnum) * kPhdrSize))
        return Fail("program headers lie beyond the end of the file");
    if (shnum != 0) {
        if (shentsize != kShdrSize) return Fail("section header entries of " + std::to_string(shentsize) + " bytes");
        if (!r.Has(shoff, static_cast<std::uint64_t>(shnum) * kShdrSize))
            return Fail("section headers lie beyond the end of the file");
        if (shstrndx != 0 && shstrndx != kShnXindex && shstrndx >= shnum)
            return Fail("section name table index out of range");
    }
    Status s = ReadSegments(r, phoff, phnum, image);
    if (!s) return s;
    if (image->segments.empty()) return Fail("no loadable segment with contents");
    if (shnum != 0) s = ReadSymbols(r, shoff, shnum, image);
    return s;
}

std::optional<Symbol> Image::FindSymbol(const std::string& name) const {
    for (const Symbol& s : symbols)
        if (s.name == name) return s;
    return std::nullopt;
}

std::optional<bool> Image::IsThumbCode(std::uint32_t address) const {
    const Mapping* last = nullptr;
    for (const Mapping& m : mappings) {
        if (m.address > address) break;
        last = &m;
    }
    if (last == nullptr || last->kind == 'd') return std::nullopt;
    return last->kind == 't';
}

std::uint64_t Image::TotalBytes() const {
    std::uint64_t n = 0;
    for (const Segment& s : segments) n += s.bytes.size();
    return n;
}

}  // namespace tools
