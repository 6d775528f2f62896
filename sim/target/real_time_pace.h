// The board's clock held against the real one, for a board that runs on in
// real time: how many system cycles the real time since the last look is
// worth. Whoever drives the board (the simulated port binding, the bitbang
// server) runs those cycles before it serves the next access, so a program
// runs at the board's clock whether the host polls it, sleeps, or does
// something else meanwhile.
//
// One look is worth at most capMs of board time: a host that was stopped
// (a debugger on it, a suspended machine) does not come back to a board that
// must run minutes at once before it answers.
#pragma once

#include <chrono>
#include <cstdint>

namespace sim {

class RealTimePace {
public:
    using Clock = std::chrono::steady_clock;
    // Where the real time is read: the host's monotonic clock, or a clock a
    // test steps by hand.
    using Now = Clock::time_point (*)();

    RealTimePace(std::uint64_t cyclesPerMs, std::uint32_t capMs, Now now = &Clock::now);
    // Cycles the real time since the last call (or since construction) is
    // worth; the part of a cycle left over counts towards the next call.
    std::uint64_t Take();
    // Cycles the board ran anyway since the last call (a port access is
    // worth one): they are part of the real time the next call counts, so a
    // host that polls does not make the board run fast. Cycles beyond that
    // real time are not owed afterwards: a burst of accesses (a download)
    // never holds a program back later.
    void Spent(std::uint64_t cycles) { spentCycles_ += cycles; }
    // The caller has run what Take gave. When running it took longer than
    // the real time it was worth, the simulator is slower than the board's
    // clock: the board falls behind real time from here on instead of
    // owing the time its own running took, which would make every later
    // look run a whole cap and the host crawl.
    void Ran();

private:
    Now now_;
    Clock::time_point last_;
    std::uint64_t cyclesPerMs_;
    std::uint64_t capNs_;
    // Real time counted in millionths of a cycle (ns times cycles per ms),
    // so that a clock whose cycle is no whole number of nanoseconds (48 MHz:
    // 20.83 ns) is paced exactly: the part not yet worth a whole cycle.
    std::uint64_t carry_ = 0;
    std::uint64_t takenNs_ = 0;      // real time the last Take was worth
    std::uint64_t spentCycles_ = 0;  // run since the last call
};

}  // namespace sim
