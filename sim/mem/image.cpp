// Program images: raw bytes, ELF32 files and text record files as the
// shared readers parse them, checked against the board's memory before
// anything is loaded.
#include "sim/mem/image.h"

#include <algorithm>

#include "base/elf32.h"
#include "base/file_bytes.h"
#include "base/numbers.h"
#include "base/records.h"

namespace sim {
namespace {

ImageError FromReader(base::elf::Error e) {
    using base::elf::Error;
    switch (e) {
        case Error::None: return ImageError::None;
        case Error::NotElf: return ImageError::NotElf;
        case Error::NotElf32: return ImageError::NotElf32;
        case Error::BadEncoding: return ImageError::BadEncoding;
        case Error::BadVersion: return ImageError::NotElf;
        case Error::NotExecutable: return ImageError::NotExecutable;
        case Error::NotArm: return ImageError::NotArm;
        case Error::Truncated: return ImageError::Truncated;
        case Error::NoProgramHeaders: return ImageError::NoProgramHeaders;
        case Error::BadSegment: return ImageError::BadSegment;
        case Error::Overlap: return ImageError::Overlap;
        case Error::BadSymbols: return ImageError::BadSymbols;
    }
    return ImageError::Truncated;
}

// True when every byte of [address, address + size) lies in some region:
// one lookup per region the range crosses.
bool RangeMapped(const Memory& memory, std::uint32_t address, std::uint64_t size) {
    std::uint64_t a = address;
    const std::uint64_t end = a + size;
    while (a < end) {
        const int r = memory.RegionAt(static_cast<std::uint32_t>(a));
        if (r == Memory::kNoRegion) return false;
        a = std::uint64_t{memory.RegionBase(r)} + memory.RegionSize(r);
    }
    return true;
}

ImageError Refuse(ImageError e, const std::string& text, std::string* message) {
    if (message) *message = text;
    return e;
}

void Describe(base::elf::File& parsed, ElfImage& image) {
    image.entry = parsed.entry;
    image.bigEndian = parsed.bigEndian;
    for (const base::elf::Segment& s : parsed.segments) image.segments.push_back({s.address, s.fileSize, s.memSize});
    for (base::elf::Symbol& s : parsed.symbols)
        image.symbols.push_back({std::move(s.name), s.value, s.size, s.type, s.bind});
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
        case ImageError::NoProgramHeaders: return "ELF file without program headers";
        case ImageError::Overlap: return "ELF segments overlap";
        case ImageError::BadSymbols: return "ELF symbol table malformed";
        case ImageError::TooLarge: return "file too large";
        case ImageError::BadRecords: return "Intel HEX or S-record file malformed";
    }
    return "unknown error";
}

std::optional<std::uint32_t> ElfImage::Symbol(const std::string& name) const {
    for (const ElfSymbol& s : symbols)
        if (s.name == name) return s.value;
    return std::nullopt;
}

ImageError LoadRaw(Memory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (bytes.size() > 0 && std::uint64_t{address} + bytes.size() > (std::uint64_t{1} << 32))
        return ImageError::Unmapped;
    if (!RangeMapped(memory, address, bytes.size())) return ImageError::Unmapped;
    return memory.PokeBytes(address, bytes) ? ImageError::None : ImageError::Unmapped;
}

ImageError ParseElf(std::span<const std::uint8_t> file, ElfImage& image, std::string* message) {
    image = ElfImage{};
    base::elf::File parsed;
    const base::elf::Result r = base::elf::Parse(file, &parsed);
    if (!r.ok()) return Refuse(FromReader(r.error), r.message, message);
    Describe(parsed, image);
    return ImageError::None;
}

ImageError LoadElf(Memory& memory, std::span<const std::uint8_t> file, ElfImage& image, std::string* message) {
    image = ElfImage{};
    base::elf::File parsed;
    const base::elf::Result r = base::elf::Parse(file, &parsed);
    if (!r.ok()) return Refuse(FromReader(r.error), r.message, message);
    for (const base::elf::Segment& s : parsed.segments)
        if (!RangeMapped(memory, s.address, s.memSize))
            return Refuse(ImageError::Unmapped, "segment " + std::to_string(s.index) + " lies outside target memory",
                          message);
    // The segments do not overlap (the reader refuses that), so each byte is
    // written once: the file's bytes, then zeros up to the memory size.
    constexpr std::size_t kZeroChunk = 4096;
    static const std::uint8_t zeros[kZeroChunk] = {};
    for (const base::elf::Segment& s : parsed.segments) {
        memory.PokeBytes(s.address, file.subspan(s.fileOffset, s.fileSize));
        for (std::uint64_t done = s.fileSize; done < s.memSize;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kZeroChunk, s.memSize - done));
            memory.PokeBytes(static_cast<std::uint32_t>(s.address + done), std::span<const std::uint8_t>(zeros, n));
            done += n;
        }
    }
    Describe(parsed, image);
    return ImageError::None;
}

ImageError LoadRecords(Memory& memory, std::span<const std::uint8_t> file, std::string* message) {
    base::records::File parsed;
    const base::records::Result r = base::records::Parse(file, &parsed);
    if (!r.ok()) return Refuse(ImageError::BadRecords, r.message, message);
    for (const base::records::Block& b : parsed.blocks)
        if (!RangeMapped(memory, b.address, b.bytes.size()))
            return Refuse(ImageError::Unmapped, "data at " + base::Hex32(b.address) + " lies outside target memory",
                          message);
    for (const base::records::Block& b : parsed.blocks) memory.PokeBytes(b.address, b.bytes);
    return ImageError::None;
}

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string* message) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!base::ReadFileBytes(path, &bytes, &error)) {
        if (message) *message = error;
        return std::nullopt;
    }
    return bytes;
}

}  // namespace sim
