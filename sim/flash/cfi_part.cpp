// The Am29LV160DB (bottom boot, x16) from its data sheet: autoselect codes,
// sector map, times, and its CFI query table.
#include "sim/flash/cfi_part.h"

#include <bit>

namespace sim {
namespace {

// log2 of a power of two, as the query table encodes sizes and times.
std::uint16_t Log2(std::uint32_t v) { return static_cast<std::uint16_t>(std::bit_width(v) - 1); }

// The query table from 0x10: identification string, system interface,
// device geometry, then the primary vendor-specific extended table at 0x40.
std::vector<std::uint16_t> BuildQuery(const CfiPartFacts& s) {
    std::vector<std::uint16_t> q;
    // 0x10..0x1A: "QRY", primary command set 0x0002 (the AMD command set),
    // its extended table at 0x0040, no alternate set.
    for (std::uint16_t v : {0x51, 0x52, 0x59, 0x02, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00}) q.push_back(v);
    // 0x1B..0x26: Vcc 2.7..3.6 V, no Vpp; typical times as 2^N (word
    // program in us, buffer none, sector erase in ms, chip erase not
    // given), maximum times as 2^N times typical.
    const std::uint16_t program_typ = Log2(std::bit_ceil(s.word_program_typ_us));
    const std::uint16_t erase_typ = Log2(std::bit_ceil(s.sector_erase_typ_us / 1000));
    for (std::uint16_t v : {0x27, 0x36, 0x00, 0x00}) q.push_back(v);
    for (std::uint16_t v : {program_typ, std::uint16_t{0}, erase_typ, std::uint16_t{0}}) q.push_back(v);
    for (std::uint16_t v : {0x05, 0x00, 0x04, 0x00}) q.push_back(v);
    // 0x27..0x2C: size 2^N bytes, x8/x16 asynchronous interface, no
    // multi-byte write, number of erase block regions.
    q.push_back(Log2(s.size_bytes));
    for (std::uint16_t v : {0x02, 0x00, 0x00, 0x00}) q.push_back(v);
    q.push_back(static_cast<std::uint16_t>(s.regions.size()));
    // 0x2D..: per region, sectors - 1 (16 bits) and sector size / 256 (16 bits).
    for (const CfiEraseRegion& r : s.regions) {
        const std::uint32_t y = r.sectors - 1, z = r.sector_bytes / 256;
        for (std::uint32_t v : {y & 0xFF, y >> 8, z & 0xFF, z >> 8}) q.push_back(static_cast<std::uint16_t>(v));
    }
    q.resize(0x40 - kCfiQueryBase, 0);
    // 0x40..0x4C: "PRI" version 1.0; unlock required, erase suspend with
    // read and program, one sector per protection group, temporary
    // unprotect, protection scheme 04, no simultaneous operation, no burst
    // or page mode.
    for (std::uint16_t v : {0x50, 0x52, 0x49, 0x31, 0x30, 0x00, 0x02, 0x01, 0x01, 0x04, 0x00, 0x00, 0x00})
        q.push_back(v);
    return q;
}

CfiPartFacts MakeAm29lv160db() {
    CfiPartFacts s;
    s.name = "am29lv160db";
    s.manufacturer = 0x0001;
    s.device = 0x2249;
    s.size_bytes = 2u << 20;
    s.regions = {{1, 16u << 10}, {2, 8u << 10}, {1, 32u << 10}, {31, 64u << 10}};
    s.word_program_typ_us = 11;
    s.word_program_max_us = 360;
    s.sector_erase_typ_us = 700000;
    s.chip_erase_typ_us = 25000000;
    s.erase_window_us = 50;
    s.protected_program_us = 1;
    s.protected_erase_us = 100;
    s.query = BuildQuery(s);
    return s;
}

}  // namespace

const CfiPartFacts& Am29lv160db() {
    static const CfiPartFacts facts = MakeAm29lv160db();
    return facts;
}

bool CfiSectorAt(const CfiPartFacts& facts, std::uint32_t offset, std::uint32_t* index, std::uint32_t* first,
                 std::uint32_t* size) {
    std::uint32_t start = 0, n = 0;
    for (const CfiEraseRegion& r : facts.regions) {
        if (offset < start + r.sectors * r.sector_bytes) {
            const std::uint32_t k = (offset - start) / r.sector_bytes;
            *index = n + k;
            *first = start + k * r.sector_bytes;
            *size = r.sector_bytes;
            return true;
        }
        start += r.sectors * r.sector_bytes;
        n += r.sectors;
    }
    return false;
}

std::uint32_t CfiSectorCount(const CfiPartFacts& facts) {
    std::uint32_t n = 0;
    for (const CfiEraseRegion& r : facts.regions) n += r.sectors;
    return n;
}

}  // namespace sim
