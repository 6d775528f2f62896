// Commands 85 and 86: adding a region to the memory map and listing the map.
// The table itself is engine data (engine/memory_map.h), which every memory
// access consults; this is the host's view of it, with the texts the host
// sees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/memory_map.h"

namespace host {

inline constexpr char kTextNoRegions[] = "no memory configuration\r\n";
inline constexpr char kListingHeader[] = "No    StartAddr     Length        Property\r\n";

// Adds the 24-byte entry exactly as the host sent it (engine::MemMapAdd).
engine::MemMapAddResult MemMapAddEntry(const std::uint8_t entry[engine::kMemRegionBytes]);

// Writes the listing as a zero-terminated text into out (capacity bytes,
// terminator included) and returns its length. A listing that does not fit
// ends at the last whole row that does.
std::size_t MemMapListing(char* out, std::size_t capacity);

}  // namespace host
