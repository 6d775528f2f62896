// The optional first argument of a benchmark program: how much work one
// measurement does (cycles, clocks, ...), as people type numbers.
#pragma once

#include <cstdint>
#include <cstdio>

#include "base/numbers.h"

namespace benchcommon {

// Sets *count from argv[1] when there is one. False, after a usage line on
// stderr, for an argument that is not a number above zero.
inline bool CountArgument(int argc, char** argv, const char* usage, std::uint64_t* count) {
    if (argc < 2) return true;
    const auto n = base::ParseU64(argv[1]);
    if (!n || *n == 0) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return false;
    }
    *count = *n;
    return true;
}

}  // namespace benchcommon
