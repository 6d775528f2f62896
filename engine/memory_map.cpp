#include "engine/memory_map.h"
#include "engine/state.h"

namespace engine {

MemRegion g_memMap[kMemMapCapacity] = {};
std::int32_t g_memMapCount = 0;

std::int32_t MemMapCount() { return g_memMapCount; }

const MemRegion& MemMapEntry(std::int32_t n) { return g_memMap[n]; }

void MemMapClear() { g_memMapCount = 0; }

MemMapAddResult MemMapAdd(const MemRegion& region) {
    for (std::int32_t n = 0; n < g_memMapCount; ++n) {
        const MemRegion& r = g_memMap[n];
        if (region.start < r.start + r.length && r.start < region.start + region.length)
            return MemMapAddResult::Overlap;
    }
    if (g_memMapCount >= kMemMapCapacity) return MemMapAddResult::Full;
    g_memMap[g_memMapCount++] = region;
    return MemMapAddResult::Added;
}

void MemMapResetForTest() {
    for (MemRegion& r : g_memMap) r = MemRegion{};
    g_memMapCount = 0;
}

MemMapCut MemMapTest(std::uint32_t address, std::int32_t length, std::int32_t property) {
    // a and b bound the access as the bus sees it: the end wraps at 2^32.
    const std::uint64_t a = address;
    const std::uint64_t b = static_cast<std::uint32_t>(address + static_cast<std::uint32_t>(length));
    std::uint64_t lo = a;  // raised past a region that holds the head
    std::uint64_t hi = b;  // lowered to a region that holds the tail
    bool cut = false;

    for (std::int32_t n = 0; n < g_memMapCount && n < kMemMapCapacity; ++n) {
        const MemRegion& r = g_memMap[n];
        if (r.property != property) continue;
        const std::uint64_t s = r.start;
        const std::uint64_t e = r.start + r.length;
        if (s <= a && a < e) {
            if (b <= e) return {true, address, length};
            if (e > lo) lo = e;
            cut = true;
        } else if (s <= b && b < e) {
            // a >= s here only when address + length wrapped past 2^32.
            if (a >= s) return {true, address, length};
            if (s < hi) hi = s;
            cut = true;
        }
    }
    if (!cut) return {false, address, length};
    // Regions never overlap, so a head cut ends at or below a tail cut.
    const std::uint64_t count = hi > lo ? hi - lo : 0;
    return {false, static_cast<std::uint32_t>(lo), static_cast<std::int32_t>(count)};
}

}  // namespace engine
