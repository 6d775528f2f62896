#include "tools/common/flash/flash_parts.h"

#include <cctype>

#include "base/numbers.h"

namespace tools {

namespace {

constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kMiB = 1024 * kKiB;

// Am29LV160DB: 2 MiB, x16, bottom boot; the board places it.
// AT91SAM7S256: 256 KiB of flash at 0x00100000 and 64 KiB of SRAM at
// 0x00200000 (the addresses after the remap; the data sheet's memory map).
const FlashPartInfo kParts[] = {
    {"am29lv160db", FlashKind::CfiAmd16, true, 0, 2 * kMiB, 0, 0},
    {"at91sam7s256", FlashKind::Efc, false, 0x00100000, 256 * kKiB, 0x00200000, 64 * kKiB},
};

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

const FlashPartInfo* FindFlashPart(const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const FlashPartInfo& p : kParts)
        if (lower == p.name) return &p;
    return nullptr;
}

std::string FlashPartNames() {
    std::string names;
    for (const FlashPartInfo& p : kParts)
        names += (names.empty() ? "" : ", ") + std::string(p.name) + (p.needsBase ? "@BASE" : "");
    return names;
}

bool ParseFlashSetting(const std::string& value, FlashPlacement* out, std::string* error) {
    const std::string first = Trim(value.substr(0, value.find(',')));
    const std::size_t at = first.find('@');
    const std::string name = Trim(first.substr(0, at));
    const FlashPartInfo* part = FindFlashPart(name);
    if (part == nullptr) {
        *error = "unknown flash part " + name + " (" + FlashPartNames() + ")";
        return false;
    }
    FlashPlacement p{part, part->base};
    if (part->needsBase) {
        const auto base = at == std::string::npos ? std::nullopt : base::ParseU32(Trim(first.substr(at + 1)));
        if (!base) {
            *error = std::string(part->name) + " needs its address: " + part->name + "@BASE";
            return false;
        }
        p.base = *base;
    } else if (at != std::string::npos) {
        *error = std::string(part->name) + " sits where the chip puts it: no @BASE";
        return false;
    }
    if (std::uint64_t{p.base} + part->size > 0x100000000ull) {
        *error = std::string(part->name) + " at " + base::Hex32(p.base) + " runs past the end of the address space";
        return false;
    }
    *out = p;
    return true;
}

}  // namespace tools
