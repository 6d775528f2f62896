#include "tools/common/flash/flash_parts.h"

#include <cctype>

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

}  // namespace tools
