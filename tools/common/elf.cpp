// The download image of an ELF file: what the shared reader found, with the
// file bytes of each segment copied out for the library's download.
#include <new>

#include "tools/common/image.h"

namespace tools {

bool LooksLikeElf(const std::vector<std::uint8_t>& file) { return base::elf::HasMagic(file); }

Status ParseElf(const std::vector<std::uint8_t>& file, Image* image) {
    *image = Image{};
    base::elf::File parsed;
    const base::elf::Result r = base::elf::Parse(file, &parsed);
    if (!r.ok()) return Status::Fail("bad ELF file: " + r.message);
    Image out;
    out.elf = true;
    out.bigEndian = parsed.bigEndian;
    out.entry = parsed.entry;
    try {
        for (const base::elf::Segment& s : parsed.segments) {
            if (s.fileSize == 0) continue;  // only zero-filled memory: nothing to download
            const auto first = file.begin() + static_cast<std::ptrdiff_t>(s.fileOffset);
            out.segments.push_back(
                Segment{s.address, std::vector<std::uint8_t>(first, first + s.fileSize), s.memSize});
        }
    } catch (const std::bad_alloc&) {
        return Status::Fail("not enough memory for the program's segments");
    }
    if (out.segments.empty()) return Status::Fail("bad ELF file: no loadable segment with contents");
    out.symbols = std::move(parsed.symbols);
    out.mappings = std::move(parsed.mappings);
    *image = std::move(out);
    return Status::Ok();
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
