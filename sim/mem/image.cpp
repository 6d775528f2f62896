// Program images: raw bytes, and a small ELF32 reader that checks every
// header, table and segment against the file before anything is loaded.
#include "sim/mem/image.h"

#include <cstdio>

namespace sim {
namespace {

constexpr std::uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kElfClass32 = 1;
constexpr std::uint8_t kElfDataLsb = 1;
constexpr std::uint8_t kElfDataMsb = 2;
constexpr std::uint16_t kEtExec = 2;
constexpr std::uint16_t kEtDyn = 3;
constexpr std::uint16_t kEmArm = 40;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::size_t kEhdrSize = 52;
constexpr std::size_t kPhdrSize = 32;
constexpr std::size_t kShdrSize = 40;
constexpr std::size_t kSymSize = 16;

// Reads fixed-width fields of the file in its own byte order, refusing any
// that would run past the end.
class Reader {
public:
    Reader(std::span<const std::uint8_t> file, bool big) : file_(file), big_(big) {}
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= file_.size() && size <= file_.size() - offset;
    }
    std::uint32_t U32(std::uint64_t o) const {
        const std::uint8_t* p = &file_[o];
        return big_ ? (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]
                    : (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    std::uint16_t U16(std::uint64_t o) const {
        const std::uint8_t* p = &file_[o];
        return static_cast<std::uint16_t>(big_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
    std::span<const std::uint8_t> Bytes(std::uint64_t o, std::uint64_t n) const {
        return file_.subspan(static_cast<std::size_t>(o), static_cast<std::size_t>(n));
    }
    // A NUL-terminated name inside the string table [tableOff, tableOff + tableSize).
    std::string Name(std::uint64_t tableOff, std::uint64_t tableSize, std::uint32_t index) const {
        std::string s;
        for (std::uint64_t i = index; i < tableSize; ++i) {
            const char c = static_cast<char>(file_[tableOff + i]);
            if (c == '\0') return s;
            s.push_back(c);
        }
        return s;  // unterminated: the name is cut at the table's end
    }

private:
    std::span<const std::uint8_t> file_;
    bool big_;
};

ImageError ReadSymbols(const Reader& rd, std::uint32_t shoff, std::uint16_t shnum, std::uint16_t shentsize,
                       ElfImage& image) {
    if (shnum == 0) return ImageError::None;
    if (shentsize < kShdrSize || !rd.Has(shoff, std::uint64_t{shnum} * shentsize)) return ImageError::Truncated;
    for (unsigned i = 0; i < shnum; ++i) {
        const std::uint64_t sh = shoff + std::uint64_t{i} * shentsize;
        if (rd.U32(sh + 4) != kShtSymtab) continue;
        const std::uint32_t symOff = rd.U32(sh + 16), symSize = rd.U32(sh + 20);
        const std::uint32_t link = rd.U32(sh + 24), entSize = rd.U32(sh + 36);
        if (link >= shnum || (entSize != 0 && entSize < kSymSize)) return ImageError::Truncated;
        const std::uint32_t step = entSize ? entSize : kSymSize;
        const std::uint64_t strSh = shoff + std::uint64_t{link} * shentsize;
        const std::uint32_t strOff = rd.U32(strSh + 16), strSize = rd.U32(strSh + 20);
        if (!rd.Has(symOff, symSize) || !rd.Has(strOff, strSize)) return ImageError::Truncated;
        for (std::uint64_t s = 1; (s + 1) * step <= symSize; ++s) {  // entry 0 is the null symbol
            const std::uint64_t e = symOff + s * step;
            ElfSymbol sym;
            sym.name = rd.Name(strOff, strSize, rd.U32(e));
            sym.value = rd.U32(e + 4);
            sym.size = rd.U32(e + 8);
            const std::uint8_t info = rd.Bytes(e + 12, 1)[0];
            sym.type = info & 0xF;
            sym.bind = info >> 4;
            image.symbols.push_back(std::move(sym));
        }
    }
    return ImageError::None;
}

}  // namespace

const char* ImageErrorText(ImageError e) {
    switch (e) {
    case ImageError::None: return "ok";
    case ImageError::NotElf: return "not an ELF file";
    case ImageError::NotElf32: return "not a 32-bit ELF file";
    case ImageError::BadEncoding: return "unknown ELF byte order";
    case ImageError::NotExecutable: return "not an executable ELF file";
    case ImageError::NotArm: return "not an ARM ELF file";
    case ImageError::Truncated: return "ELF file truncated or malformed";
    case ImageError::BadSegment: return "ELF segment malformed";
    case ImageError::Unmapped: return "image outside target memory";
    case ImageError::FileUnreadable: return "cannot read file";
    }
    return "unknown error";
}

std::optional<std::uint32_t> ElfImage::Symbol(const std::string& name) const {
    for (const ElfSymbol& s : symbols)
        if (s.name == name) return s.value;
    return std::nullopt;
}

ImageError LoadRaw(Memory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 0 && std::uint64_t{address} + bytes.size() > (std::uint64_t{1} << 32)) return ImageError::Unmapped;
    return memory.PokeBytes(address, bytes) ? ImageError::None : ImageError::Unmapped;
}

ImageError ParseElf(std::span<const std::uint8_t> file, ElfImage& image) {
    image = ElfImage{};
    if (file.size() < 16) return ImageError::NotElf;
    for (unsigned i = 0; i < 4; ++i)
        if (file[i] != kElfMagic[i]) return ImageError::NotElf;
    if (file[4] != kElfClass32) return ImageError::NotElf32;
    if (file[5] != kElfDataLsb && file[5] != kElfDataMsb) return ImageError::BadEncoding;
    const bool big = file[5] == kElfDataMsb;
    const Reader rd(file, big);
    if (!rd.Has(0, kEhdrSize)) return ImageError::Truncated;
    const std::uint16_t type = rd.U16(16);
    if (type != kEtExec && type != kEtDyn) return ImageError::NotExecutable;
    if (rd.U16(18) != kEmArm) return ImageError::NotArm;
    image.bigEndian = big;
    image.entry = rd.U32(24);
    const std::uint32_t phoff = rd.U32(28), shoff = rd.U32(32);
    const std::uint16_t phentsize = rd.U16(42), phnum = rd.U16(44);
    const std::uint16_t shentsize = rd.U16(46), shnum = rd.U16(48);

    if (phnum != 0 && (phentsize < kPhdrSize || !rd.Has(phoff, std::uint64_t{phnum} * phentsize)))
        return ImageError::Truncated;
    for (unsigned i = 0; i < phnum; ++i) {
        const std::uint64_t ph = phoff + std::uint64_t{i} * phentsize;
        if (rd.U32(ph) != kPtLoad) continue;
        ElfSegment seg;
        const std::uint32_t offset = rd.U32(ph + 4);
        seg.physAddr = rd.U32(ph + 12);
        seg.fileSize = rd.U32(ph + 16);
        seg.memSize = rd.U32(ph + 20);
        if (seg.fileSize > seg.memSize) return ImageError::BadSegment;
        if (std::uint64_t{seg.physAddr} + seg.memSize > (std::uint64_t{1} << 32)) return ImageError::BadSegment;
        if (!rd.Has(offset, seg.fileSize)) return ImageError::Truncated;
        image.segments.push_back(seg);
    }
    return ReadSymbols(rd, shoff, shnum, shentsize, image);
}

ImageError LoadElf(Memory& memory, std::span<const std::uint8_t> file, ElfImage& image) {
    const ImageError e = ParseElf(file, image);
    if (e != ImageError::None) return e;
    const Reader rd(file, image.bigEndian);
    // Every byte of every segment must land in memory before any is written.
    for (const ElfSegment& seg : image.segments) {
        for (std::uint64_t a = seg.physAddr; a < std::uint64_t{seg.physAddr} + seg.memSize; ++a) {
            if (memory.RegionAt(static_cast<std::uint32_t>(a)) == Memory::kNoRegion) return ImageError::Unmapped;
        }
    }
    const std::uint32_t phoff = rd.U32(28);
    const std::uint16_t phentsize = rd.U16(42), phnum = rd.U16(44);
    std::size_t k = 0;
    for (unsigned i = 0; i < phnum; ++i) {
        const std::uint64_t ph = phoff + std::uint64_t{i} * phentsize;
        if (rd.U32(ph) != kPtLoad) continue;
        const ElfSegment& seg = image.segments[k++];
        memory.PokeBytes(seg.physAddr, rd.Bytes(rd.U32(ph + 4), seg.fileSize));
        const std::vector<std::uint8_t> zeros(seg.memSize - seg.fileSize, 0);
        memory.PokeBytes(seg.physAddr + seg.fileSize, zeros);
    }
    return ImageError::None;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) return std::nullopt;
    return bytes;
}

}  // namespace sim
