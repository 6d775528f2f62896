// The flash=... board key and the building of the flash it names.
#include "sim/flash/flash_board.h"

#include "base/numbers.h"
#include "sim/flash/cfi_bus.h"

namespace sim {
namespace {

constexpr const char* kFileOption = "file=";

std::string Trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string Lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

std::string Overlap(const Memory& memory, const char* what, std::uint32_t base, std::uint64_t size) {
    const int r = memory.Overlapping(base, size);
    if (r == Memory::kNoRegion) return {};
    return std::string(what) + " " + base::Hex32(base) + ":" + base::Hex32(static_cast<std::uint32_t>(size)) +
           " overlaps the region at " + base::Hex32(memory.RegionBase(r));
}

std::unique_ptr<FlashDevice> MakeCfi(const FlashConfig& config, Memory& memory, const std::uint64_t& now,
                                     std::uint64_t cycles_per_us, std::uint32_t speedup, std::string* error) {
    const CfiPartSpec& spec = Am29lv160db();
    if (std::uint64_t{config.base} + spec.size_bytes > (std::uint64_t{1} << 32) || (config.base & 3) != 0) {
        *error = "flash base " + base::Hex32(config.base) + " is not word-aligned or the part runs past 4 GiB";
        return nullptr;
    }
    if (std::string why = Overlap(memory, "flash region", config.base, spec.size_bytes); !why.empty()) {
        *error = why;
        return nullptr;
    }
    if (memory.AddRom(config.base, spec.size_bytes, "flash") == Memory::kNoRegion) {
        *error = "no memory for the flash region";
        return nullptr;
    }
    auto device = std::make_unique<CfiBusDevice>(memory, config.base, spec, now,
                                                 CfiAmdPart::TimingFor(spec, cycles_per_us, speedup));
    if (!config.file.empty() && !device->Store().Attach(config.file, error)) return nullptr;
    return device;
}

}  // namespace

const char* FlashKindName(FlashKind kind) {
    switch (kind) {
        case FlashKind::Am29lv160db: return "am29lv160db";
        case FlashKind::At91sam7s256: return "at91sam7s256";
        case FlashKind::None: break;
    }
    return "none";
}

bool ParseFlashSetting(const std::string& value, const std::string& base_dir, FlashConfig* out) {
    FlashConfig c;
    std::string part = Trimmed(value);
    const std::size_t comma = part.find(',');
    if (comma != std::string::npos) {
        const std::string option = Trimmed(part.substr(comma + 1));
        part = Trimmed(part.substr(0, comma));
        if (Lowered(option.substr(0, 5)) != kFileOption) return false;
        std::string path = Trimmed(option.substr(5));
        if (path.empty()) return false;
        const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
        c.file = absolute || base_dir.empty() ? path : base_dir + path;
    }
    const std::size_t at = part.find('@');
    const std::string name = Lowered(Trimmed(part.substr(0, at)));
    if (name == FlashKindName(FlashKind::Am29lv160db)) {
        if (at == std::string::npos) return false;
        const auto base = base::ParseU32(Trimmed(part.substr(at + 1)));
        if (!base) return false;
        c.kind = FlashKind::Am29lv160db;
        c.base = *base;
    } else if (name == FlashKindName(FlashKind::None) && at == std::string::npos && c.file.empty()) {
        c.kind = FlashKind::None;
    } else {
        return false;
    }
    *out = c;
    return true;
}

std::unique_ptr<FlashDevice> MakeFlash(const FlashConfig& config, Memory& memory, const std::uint64_t& now,
                                       std::uint64_t cycles_per_us, std::uint32_t speedup, std::string* error) {
    switch (config.kind) {
        case FlashKind::Am29lv160db: return MakeCfi(config, memory, now, cycles_per_us, speedup, error);
        case FlashKind::At91sam7s256:
        case FlashKind::None: break;
    }
    return nullptr;
}

}  // namespace sim
