// What identifies a CFI NOR part of the AMD command set and what its query
// table says: the autoselect codes, the erase block regions, the data
// sheet's typical and maximum times, and the query table built from them
// (CFI publication 100 / JEDEC JESD68 layout, word addresses 0x10 on).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct CfiEraseRegion {
    std::uint32_t sectors = 0;
    std::uint32_t sector_bytes = 0;
};

struct CfiPartFacts {
    std::string name;
    std::uint16_t manufacturer = 0;
    std::uint16_t device = 0;
    std::uint32_t size_bytes = 0;
    std::vector<CfiEraseRegion> regions;  // in address order
    // Data sheet times, microseconds.
    std::uint32_t word_program_typ_us = 0;
    std::uint32_t word_program_max_us = 0;
    std::uint32_t sector_erase_typ_us = 0;
    std::uint32_t chip_erase_typ_us = 0;
    std::uint32_t erase_window_us = 0;  // sector erase time-out for further sectors
    std::uint32_t protected_program_us = 0;  // status shown for a program of a protected sector
    std::uint32_t protected_erase_us = 0;    // ... for an erase of protected sectors only
    // The query table from word address 0x10 (the "QRY" string) on.
    std::vector<std::uint16_t> query;
};

// Word address of the first query table entry ("Q").
inline constexpr std::uint32_t kCfiQueryBase = 0x10;

// The bottom-boot 16 Mbit part on a x16 bus.
const CfiPartFacts& Am29lv160db();

// The index of the sector holding byte offset, and that sector's first
// byte and size; false beyond the part.
bool CfiSectorAt(const CfiPartFacts& facts, std::uint32_t offset, std::uint32_t* index, std::uint32_t* first,
                 std::uint32_t* size);
std::uint32_t CfiSectorCount(const CfiPartFacts& facts);

}  // namespace sim
