// The table of target memory regions that every memory access respects:
// reads stay out of write-only regions, writes out of read-only ones.
//
// The host fills the table with command 85 and lists it with command 86
// (host/memmap.*); a successful attach empties it (MemMapClear). The engine's
// memory operations consult it on every access (MemMapTest). The table lives
// here, in the engine, because the engine reads it on every transfer and may
// not reach up into the host layer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// One region, exactly as the host sends it at offsets 16..39 of command 85.
struct MemRegion {
    std::uint64_t start;    // first address
    std::uint64_t length;   // bytes; the region ends before start + length
    std::int32_t property;  // kRegion...
    std::int32_t reserved;  // stored with the entry, never read
};
inline constexpr std::size_t kMemRegionBytes = 24;
static_assert(sizeof(MemRegion) == kMemRegionBytes, "region entry is part of the host interface");

inline constexpr int kMemMapCapacity = 50;

inline constexpr std::int32_t kRegionReadOnly = 0;   // "-R": writes refused or cut
inline constexpr std::int32_t kRegionWriteOnly = 1;  // "-W": reads refused or cut
inline constexpr std::int32_t kRegionReadWrite = 2;  // "-RW": no effect

// The number of entries, and entry n (0 .. count - 1), in the order they
// were added.
std::int32_t MemMapCount();
const MemRegion& MemMapEntry(std::int32_t n);

// Empties the table (a successful attach does this).
void MemMapClear();

enum class MemMapAddResult { Added, Overlap, Full };

// Appends a region unless it shares an address with an entry in use (of any
// property; regions that only touch do not overlap) or the table is full.
// The overlap test comes first.
MemMapAddResult MemMapAdd(const MemRegion& region);

// What the table leaves of one access.
struct MemMapCut {
    bool block;           // the access lies wholly inside a region: do nothing
    std::uint32_t start;  // first address to access
    std::int32_t count;   // bytes to access from start
};

// Tests the access [address, address + length) against the regions of one
// property (kRegionWriteOnly for reads, kRegionReadOnly for writes).
// An access that starts inside a region is cut to the part after it, one
// that ends inside a region to the part before it; an access cut at both
// ends keeps the part between the two regions. An access that encloses a
// region is left whole.
MemMapCut MemMapTest(std::uint32_t address, std::int32_t length, std::int32_t property);

// Puts the table back to its load-time state.
void MemMapResetForTest();

}  // namespace engine
