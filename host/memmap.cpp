#include "host/memmap.h"

#include <cstdio>
#include <cstring>

#include "base/byte_order.h"
#include "host/records.h"

namespace host {

namespace {

using engine::MemRegion;

// The entry's fourth field, after the property: kept with it, never read.
constexpr std::size_t kEntryReserved = JTAG_REGION_PROPERTY + 4;

std::uint64_t Le64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = v << 8 | p[k];
    return v;
}

const char* Label(std::int32_t property, char* own, std::size_t size) {
    switch (property) {
        case engine::kRegionReadOnly: return "-R";
        case engine::kRegionWriteOnly: return "-W";
        case engine::kRegionReadWrite: return "-RW";
        default:
            // Stored as sent and ignored by every access; shown as such.
            std::snprintf(own, size, "?(%d)", static_cast<int>(property));
            return own;
    }
}

}  // namespace

engine::MemMapAddResult MemMapAddEntry(const std::uint8_t entry[engine::kMemRegionBytes]) {
    MemRegion r;
    r.start = Le64(entry + JTAG_REGION_START);
    r.length = Le64(entry + JTAG_REGION_LENGTH);
    r.property = static_cast<std::int32_t>(base::LoadLe32(entry + JTAG_REGION_PROPERTY));
    r.reserved = static_cast<std::int32_t>(base::LoadLe32(entry + kEntryReserved));
    return engine::MemMapAdd(r);
}

std::size_t MemMapListing(char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    out[0] = '\0';
    const std::int32_t count = engine::MemMapCount();
    const char* head = count == 0 ? kTextNoRegions : kListingHeader;
    std::size_t used = std::strlen(head);
    if (used + 1 > capacity) return 0;
    std::memcpy(out, head, used + 1);
    for (std::int32_t n = 0; n < count; ++n) {
        const MemRegion& r = engine::MemMapEntry(n);
        char own[16];
        char row[64];
        const int len = std::snprintf(row, sizeof row, "%02d    0x%08x    0x%08x    %s\r\n", static_cast<int>(n + 1),
                                      static_cast<unsigned>(r.start), static_cast<unsigned>(r.length),
                                      Label(r.property, own, sizeof own));
        if (len < 0 || used + static_cast<std::size_t>(len) + 1 > capacity) break;
        std::memcpy(out + used, row, static_cast<std::size_t>(len) + 1);
        used += static_cast<std::size_t>(len);
    }
    return used;
}

}  // namespace host
