// The cable operations the benchmarks of this folder time and count, each
// with the port accesses the cost model gives it.
#pragma once

#include <functional>
#include <vector>

namespace cablebench {

struct Operation {
    const char* name;
    std::function<void()> run;
    int model;
    std::function<void()> prepare = [] {};  // run before counting, not counted
};

// Slow (bit-bang) scans, TAP resets, fast scans with fresh and cached
// adapter registers. Needs an opened port whose status reads show the
// adapter ready.
std::vector<Operation> CableOperations();

}  // namespace cablebench
