// The cable operations the benchmarks of this folder time and count, each
// with the port accesses the cost model gives it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

using Clock = std::chrono::steady_clock;

inline double NsPer(Clock::duration d, std::uint64_t n) {
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

// One operation's time per port access through the layer and in a bare
// loop making the same port calls.
struct AccessCost {
    std::size_t calls;  // port calls of one run
    double layerNs, bareNs;
};

// Runs `op` once with its port calls recorded into `*capture`, once to warm
// up, then `repeats` times timed, counting accesses by `accesses`; then
// `replay(calls, repeats)` times the same calls without the layer.
template <class Call, class Replay>
AccessCost CostAgainstBare(const Operation& op, int repeats, std::vector<Call>*& capture, const std::uint64_t& accesses,
                           Replay replay) {
    op.prepare();
    std::vector<Call> calls;
    capture = &calls;
    op.run();
    capture = nullptr;
    op.run();  // warm
    const std::uint64_t before = accesses;
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r) op.run();
    const auto layer = Clock::now() - start;
    const std::uint64_t n = accesses - before;
    const Clock::duration bare = replay(calls, repeats);
    return {calls.size(), NsPer(layer, n), NsPer(bare, n)};
}

}  // namespace cablebench
