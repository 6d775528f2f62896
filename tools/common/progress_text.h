// What the progress bar says beside the percentage: the transfer's rate
// and the time it has left, from the bytes it moves and the time so far.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

// "1.5 MiB/s, 0:07 left"; the rate alone at 100 %; "" before anything can
// be said (no time has passed, nothing moved yet, or the size is unknown).
std::string ProgressText(int percent, std::uint64_t bytes, double seconds);

// The end of a transfer: "4.0 KiB in 0.3 s, 13.3 KiB/s" ("" as above).
std::string ProgressSummary(std::uint64_t bytes, double seconds);

}  // namespace tools
