// The flash=... board key and the building of the flash it names.
#include "sim/flash/flash_board.h"

#include "base/numbers.h"
#include "sim/flash/cfi_bus.h"
#include "sim/flash/sam7_efc.h"

namespace sim {
namespace {

constexpr const char* kFileOption = "file=";
constexpr const char* kProtectOption = "protect=";
constexpr const char* kNvmSuffix = ".bits";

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
    const CfiPartFacts& facts = Am29lv160db();
    if (std::uint64_t{config.base} + facts.size_bytes > (std::uint64_t{1} << 32) || (config.base & 3) != 0) {
        *error = "flash base " + base::Hex32(config.base) + " is not word-aligned or the part runs past 4 GiB";
        return nullptr;
    }
    if (std::string why = Overlap(memory, "flash region", config.base, facts.size_bytes); !why.empty()) {
        *error = why;
        return nullptr;
    }
    if (memory.AddRom(config.base, facts.size_bytes, "flash") == Memory::kNoRegion) {
        *error = "no memory for the flash region";
        return nullptr;
    }
    if (config.protect >> CfiSectorCount(facts) != 0) {
        *error = "flash protect= names a sector the part does not have (it has " +
                 std::to_string(CfiSectorCount(facts)) + ", 0 to " + std::to_string(CfiSectorCount(facts) - 1) + ")";
        return nullptr;
    }
    auto device = std::make_unique<CfiBusDevice>(memory, config.base, facts, now,
                                                 CfiAmdPart::TimingFor(facts, cycles_per_us, speedup));
    for (std::uint32_t s = 0; s < CfiSectorCount(facts); ++s) device->Part().SetProtected(s, (config.protect >> s) & 1);
    if (!config.file.empty() && !device->Store().Attach(config.file, error)) return nullptr;
    return device;
}

std::unique_ptr<FlashDevice> MakeSam7(const FlashConfig& config, Memory& memory, const std::uint64_t& now,
                                      std::uint64_t cycles_per_us, std::uint32_t speedup, std::string* error) {
    // The chip decodes its boot window, flash window and system controller
    // ahead of anything else on the board.
    const struct {
        const char* what;
        std::uint32_t base;
        std::uint32_t size;
    } windows[] = {{"boot window", SAM7_BOOT_BASE, SAM7_BOOT_WINDOW},
                   {"flash window", SAM7_FLASH_BASE, SAM7_FLASH_WINDOW},
                   {"system controller", SAM7_SYSC_BASE, SAM7_SYSC_WINDOW}};
    for (const auto& w : windows) {
        if (std::string why = Overlap(memory, w.what, w.base, w.size); !why.empty()) {
            *error = why;
            return nullptr;
        }
    }
    if (memory.AddRom(SAM7_FLASH_BASE, SAM7_FLASH_SIZE, "flash") == Memory::kNoRegion) {
        *error = "no memory for the flash region";
        return nullptr;
    }
    auto device = std::make_unique<Sam7EfcDevice>(memory, now, Sam7EfcDevice::TimingFor(cycles_per_us, speedup));
    if (config.file.empty()) return device;
    // The array in the file, the lock, NVM and security bits beside it.
    if (!device->Store().Attach(config.file, error) || !device->AttachNvm(config.file + kNvmSuffix, error))
        return nullptr;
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

// N or N-M joined by '+': sector indexes into a mask.
bool ParseSectors(const std::string& text, std::uint64_t* mask) {
    std::uint64_t m = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        const std::string range = Trimmed(text.substr(start, plus - start));
        const std::size_t dash = range.find('-');
        const auto first = base::ParseU32(Trimmed(range.substr(0, dash)));
        const auto last = dash == std::string::npos ? first : base::ParseU32(Trimmed(range.substr(dash + 1)));
        if (!first || !last || *first > *last || *last >= kMaxProtectableSectors) return false;
        for (std::uint32_t s = *first; s <= *last; ++s) m |= std::uint64_t{1} << s;
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    *mask = m;
    return true;
}

bool ParseFlashSetting(const std::string& value, const std::string& base_dir, FlashConfig* out) {
    FlashConfig c;
    std::string part = Trimmed(value);
    std::size_t comma = part.find(',');
    std::string options = comma == std::string::npos ? std::string{} : part.substr(comma + 1);
    part = Trimmed(part.substr(0, comma));
    // Options: protect=SECTORS, then file=PATH (the rest of the text, commas and all).
    while (!options.empty()) {
        options = Trimmed(options);
        const std::string key = Lowered(options.substr(0, options.find('=') + 1));
        if (key == kFileOption) {
            const std::string path = Trimmed(options.substr(key.size()));
            if (path.empty()) return false;
            const bool absolute = path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':');
            c.file = absolute || base_dir.empty() ? path : base_dir + path;
            break;
        }
        comma = options.find(',');
        if (key != kProtectOption || !ParseSectors(options.substr(key.size(), comma - key.size()), &c.protect))
            return false;
        options = comma == std::string::npos ? std::string{} : options.substr(comma + 1);
    }
    const std::size_t at = part.find('@');
    const std::string name = Lowered(Trimmed(part.substr(0, at)));
    if (name == FlashKindName(FlashKind::Am29lv160db)) {
        if (at == std::string::npos) return false;
        const auto base = base::ParseU32(Trimmed(part.substr(at + 1)));
        if (!base) return false;
        c.kind = FlashKind::Am29lv160db;
        c.base = *base;
    } else if (name == FlashKindName(FlashKind::At91sam7s256) && at == std::string::npos && c.protect == 0) {
        c.kind = FlashKind::At91sam7s256;
    } else if (name == FlashKindName(FlashKind::None) && at == std::string::npos && c.file.empty() && c.protect == 0) {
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
        case FlashKind::At91sam7s256: return MakeSam7(config, memory, now, cycles_per_us, speedup, error);
        case FlashKind::None: break;
    }
    return nullptr;
}

}  // namespace sim
