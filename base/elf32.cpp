#include "base/elf32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/byte_order.h"

namespace base::elf {
namespace {

constexpr std::uint8_t kMagic[4] = {0x7F, 'E', 'L', 'F'};
constexpr std::uint8_t kClass32 = 1;  // EI_CLASS: ELFCLASS32
constexpr std::uint8_t kDataLsb = 1;  // EI_DATA: ELFDATA2LSB
constexpr std::uint8_t kDataMsb = 2;  // EI_DATA: ELFDATA2MSB
constexpr std::uint8_t kVersionCurrent = 1;
constexpr std::uint16_t kTypeExec = 2;     // ET_EXEC
constexpr std::uint16_t kTypeDyn = 3;      // ET_DYN
constexpr std::uint16_t kMachineArm = 40;  // EM_ARM
constexpr std::size_t kHeaderSize = 52;
constexpr std::size_t kPhdrSize = 32;
constexpr std::size_t kShdrSize = 40;
constexpr std::size_t kSymSize = 16;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint32_t kShtSymtab = 2;
constexpr std::uint32_t kShtStrtab = 3;
constexpr std::uint16_t kShnXindex = 0xFFFF;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// ELF32 header fields (e_*), program header fields (p_*), section header
// fields (sh_*) and symbol fields (st_*) by byte offset.
constexpr std::size_t kEiClass = 4, kEiData = 5, kEiVersion = 6;
constexpr std::size_t kEType = 16, kEMachine = 18, kEEntry = 24, kEPhoff = 28, kEShoff = 32;
constexpr std::size_t kEPhentsize = 42, kEPhnum = 44, kEShentsize = 46, kEShnum = 48, kEShstrndx = 50;
constexpr std::size_t kPType = 0, kPOffset = 4, kPPaddr = 12, kPFilesz = 16, kPMemsz = 20;
constexpr std::size_t kShType = 4, kShOffset = 16, kShSize = 20, kShLink = 24, kShEntsize = 36;
constexpr std::size_t kStName = 0, kStValue = 4, kStSize = 8, kStInfo = 12;

// Fixed-width fields of the file in its own byte order; callers check with
// Has() before reading.
class Reader {
public:
    Reader(std::span<const std::uint8_t> file, bool msb) : f_(file), msb_(msb) {}
    bool Has(std::uint64_t offset, std::uint64_t size) const {
        return offset <= f_.size() && size <= f_.size() - offset;
    }
    std::uint8_t U8(std::uint64_t off) const { return f_[static_cast<std::size_t>(off)]; }
    std::uint16_t U16(std::uint64_t off) const { return Load16(f_.data() + off, msb_); }
    std::uint32_t U32(std::uint64_t off) const { return Load32(f_.data() + off, msb_); }
    const char* Chars(std::uint64_t off) const { return reinterpret_cast<const char*>(f_.data() + off); }
    std::uint64_t Size() const { return f_.size(); }

private:
    std::span<const std::uint8_t> f_;
    bool msb_;
};

struct SectionHeader {
    std::uint32_t type, offset, size, link, entsize;
};

Result Fail(Error e, std::string what) { return Result{e, std::move(what)}; }

std::string Hex(std::uint64_t v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
    return buf;
}

Result ReadSegments(const Reader& r, std::uint32_t phoff, std::uint16_t phentsize, std::uint16_t phnum, File* out) {
    for (unsigned i = 0; i < phnum; ++i) {
        const std::uint64_t ph = phoff + std::uint64_t{i} * phentsize;
        if (r.U32(ph + kPType) != kPtLoad) continue;
        Segment seg;
        seg.fileOffset = r.U32(ph + kPOffset);
        seg.address = r.U32(ph + kPPaddr);
        seg.fileSize = r.U32(ph + kPFilesz);
        seg.memSize = r.U32(ph + kPMemsz);
        seg.index = i;
        const std::string name = "segment " + std::to_string(i);
        if (seg.fileSize > seg.memSize) return Fail(Error::BadSegment, name + " has more file bytes than memory bytes");
        if (!r.Has(seg.fileOffset, seg.fileSize))
            return Fail(Error::Truncated, name + " (offset " + Hex(seg.fileOffset) + ", " +
                                              std::to_string(seg.fileSize) + " bytes) lies beyond the end of the file");
        if (std::uint64_t{seg.address} + seg.memSize > kAddressSpace)
            return Fail(Error::BadSegment,
                        name + " at " + Hex(seg.address) + " runs past the end of the address space");
        if (seg.memSize == 0) continue;  // occupies nothing
        out->segments.push_back(seg);
    }
    std::sort(out->segments.begin(), out->segments.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    for (std::size_t k = 1; k < out->segments.size(); ++k) {
        const Segment& prev = out->segments[k - 1];
        const Segment& cur = out->segments[k];
        if (cur.address < std::uint64_t{prev.address} + prev.memSize)
            return Fail(Error::Overlap, "segments " + std::to_string(prev.index) + " and " + std::to_string(cur.index) +
                                            " overlap at " + Hex(cur.address));
    }
    return {};
}

// A mapping symbol is "$a", "$t" or "$d", alone or with a ".suffix".
bool IsMapping(const std::string& name) {
    if (name.size() < 2 || name[0] != '$') return false;
    const char kind = name[1];
    return (kind == 'a' || kind == 't' || kind == 'd') && (name.size() == 2 || name[2] == '.');
}

Result ReadSymbols(const Reader& r, std::uint32_t shoff, std::uint16_t shentsize, std::uint16_t shnum, File* out) {
    std::vector<SectionHeader> sh(shnum);
    for (unsigned i = 0; i < shnum; ++i) {
        const std::uint64_t p = shoff + std::uint64_t{i} * shentsize;
        sh[i] = {r.U32(p + kShType), r.U32(p + kShOffset), r.U32(p + kShSize), r.U32(p + kShLink),
                 r.U32(p + kShEntsize)};
    }
    std::vector<Symbol> locals;
    // Names may share bytes of the string table (a suffix, or one name
    // for many symbols), but in all they cannot sensibly be longer than the
    // file: a file whose names are is refused, so that a small file cannot
    // make the reader copy without end.
    std::uint64_t nameBytes = 0;
    for (unsigned i = 0; i < shnum; ++i) {
        const SectionHeader& s = sh[i];
        if (s.type != kShtSymtab) continue;
        const std::string name = "symbol table (section " + std::to_string(i) + ")";
        const std::uint32_t step = s.entsize == 0 ? kSymSize : s.entsize;
        if (step < kSymSize)
            return Fail(Error::BadSymbols, name + " has entries of " + std::to_string(step) + " bytes");
        if (!r.Has(s.offset, s.size)) return Fail(Error::Truncated, name + " lies beyond the end of the file");
        if (s.link >= shnum || sh[s.link].type != kShtStrtab)
            return Fail(Error::Truncated, name + " has no string table");
        const SectionHeader& str = sh[s.link];
        if (!r.Has(str.offset, str.size))
            return Fail(Error::Truncated, "string table of the " + name + " lies beyond the end of the file");
        for (std::uint64_t k = 1; (k + 1) * step <= s.size; ++k) {  // entry 0 is the null symbol
            const std::uint64_t e = s.offset + k * step;
            const std::uint32_t nameOff = r.U32(e + kStName);
            if (nameOff == 0) continue;
            if (nameOff >= str.size) return Fail(Error::BadSymbols, "a symbol name lies outside its string table");
            const char* first = r.Chars(str.offset + std::uint64_t{nameOff});
            const void* nul = std::memchr(first, 0, str.size - nameOff);
            if (nul == nullptr)
                return Fail(Error::BadSymbols, "a symbol name is not terminated inside its string table");
            nameBytes += static_cast<std::uint64_t>(static_cast<const char*>(nul) - first);
            if (nameBytes > r.Size()) return Fail(Error::BadSymbols, "symbol names longer in all than the file");
            Symbol sym;
            sym.name.assign(first, static_cast<const char*>(nul));
            sym.value = r.U32(e + kStValue);
            sym.size = r.U32(e + kStSize);
            const std::uint8_t info = r.U8(e + kStInfo);
            sym.type = info & 0xF;
            sym.bind = info >> 4;
            if (IsMapping(sym.name)) {
                out->mappings.push_back({sym.value, sym.name[1]});
                continue;
            }
            (sym.bind == kSymbolLocal ? locals : out->symbols).push_back(std::move(sym));
        }
        break;  // a file has one symbol table
    }
    // Locals behind the globals, so a lookup finds a global first.
    out->symbols.insert(out->symbols.end(), std::make_move_iterator(locals.begin()),
                        std::make_move_iterator(locals.end()));
    std::stable_sort(out->mappings.begin(), out->mappings.end(),
                     [](const Mapping& a, const Mapping& b) { return a.address < b.address; });
    return {};
}

}  // namespace

bool HasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= sizeof kMagic && std::memcmp(bytes.data(), kMagic, sizeof kMagic) == 0;
}

Result Parse(std::span<const std::uint8_t> bytes, File* file) {
    *file = File{};
    if (!HasMagic(bytes)) return Fail(Error::NotElf, "no ELF magic");
    if (bytes.size() < kHeaderSize)
        return Fail(Error::Truncated, "truncated header (" + std::to_string(bytes.size()) + " bytes)");
    if (bytes[kEiClass] != kClass32) return Fail(Error::NotElf32, "not a 32-bit ELF file");
    if (bytes[kEiData] != kDataLsb && bytes[kEiData] != kDataMsb)
        return Fail(Error::BadEncoding, "unknown data encoding");
    if (bytes[kEiVersion] != kVersionCurrent) return Fail(Error::BadVersion, "unknown ELF version");
    const bool msb = bytes[kEiData] == kDataMsb;
    const Reader r(bytes, msb);
    const std::uint16_t type = r.U16(kEType);
    if (type != kTypeExec && type != kTypeDyn)
        return Fail(Error::NotExecutable, "not an executable (type " + std::to_string(type) + ")");
    if (r.U16(kEMachine) != kMachineArm)
        return Fail(Error::NotArm, "not an ARM program (machine " + std::to_string(r.U16(kEMachine)) + ")");
    File f;
    f.bigEndian = msb;
    f.entry = r.U32(kEEntry);
    const std::uint32_t phoff = r.U32(kEPhoff), shoff = r.U32(kEShoff);
    const std::uint16_t phentsize = r.U16(kEPhentsize), phnum = r.U16(kEPhnum);
    const std::uint16_t shentsize = r.U16(kEShentsize), shnum = r.U16(kEShnum), shstrndx = r.U16(kEShstrndx);

    if (phnum == 0) return Fail(Error::NoProgramHeaders, "no program headers: nothing to load");
    if (phentsize < kPhdrSize)
        return Fail(Error::Truncated, "program header entries of " + std::to_string(phentsize) + " bytes");
    if (!r.Has(phoff, std::uint64_t{phnum} * phentsize))
        return Fail(Error::Truncated, "program headers lie beyond the end of the file");
    if (shnum != 0) {
        if (shentsize < kShdrSize)
            return Fail(Error::Truncated, "section header entries of " + std::to_string(shentsize) + " bytes");
        if (!r.Has(shoff, std::uint64_t{shnum} * shentsize))
            return Fail(Error::Truncated, "section headers lie beyond the end of the file");
        if (shstrndx != 0 && shstrndx != kShnXindex && shstrndx >= shnum)
            return Fail(Error::Truncated, "section name table index out of range");
    }
    Result res = ReadSegments(r, phoff, phentsize, phnum, &f);
    if (res.ok() && shnum != 0) res = ReadSymbols(r, shoff, shentsize, shnum, &f);
    if (res.ok()) *file = std::move(f);
    return res;
}

std::optional<Symbol> FindSymbol(const File& file, const std::string& name) {
    for (const Symbol& s : file.symbols)
        if (s.name == name) return s;
    return std::nullopt;
}

}  // namespace base::elf
