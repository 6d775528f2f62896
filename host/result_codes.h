// Integer results the host layer's own handlers add to the engine's
// (engine/result_codes.h). The dispatcher's rows turn them into status and
// message; nothing else does.
#pragma once

#include <cstdint>

namespace host {

// Open (command 19).
inline constexpr std::int32_t kOpenUnknownPortName = -1;  // none of lpt1..lpt3
inline constexpr std::int32_t kOpenKindRefused = -2;      // the simulator kind

// Add a memory region (command 85).
inline constexpr std::int32_t kRegionOverlap = 1;  // overlaps an entry of the map
inline constexpr std::int32_t kRegionsFull = 2;    // the map holds its most entries

}  // namespace host
