// The real-time pace against a clock the test steps by hand: what each look
// is worth at the board's 10 MHz clock (100 ns a cycle), the part of a
// cycle carried to the next look, the cycles the board ran anyway, the cap
// after a stopped host, and a simulator slower than the board's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "sim/target/real_time_pace.h"
#include "sim/target/target.h"

namespace {

using Clock = sim::RealTimePace::Clock;
using std::chrono::nanoseconds;

constexpr std::uint64_t kCyclesPerMs = sim::Target::kCyclesPerMs;
constexpr std::uint32_t kCapMs = 100;
constexpr std::int64_t kMs = 1000000;  // ns

Clock::time_point g_now;
Clock::time_point FakeNow() { return g_now; }

enum class Do { Take, Spend, Ran };

// The clock moves on by advanceNs, then the pace is asked: Take expects
// `cycles`, Spend reports `cycles` run anyway, Ran says the last Take's
// cycles have been run.
struct Event {
    std::int64_t advanceNs;
    Do what;
    std::uint64_t cycles;
};

struct PaceCase {
    const char* name;
    std::vector<Event> events;
};

const PaceCase kCases[] = {
    {"a look is worth the real time since the last", {{20 * kMs, Do::Take, 20 * kCyclesPerMs}}},
    {"the part of a cycle left over counts towards the next look",
     {{150, Do::Take, 1}, {150, Do::Take, 2}, {99, Do::Take, 0}, {1, Do::Take, 1}}},
    {"cycles run anyway are part of the real time",
     {{0, Do::Spend, 3000}, {0, Do::Spend, 1000}, {kMs, Do::Take, kCyclesPerMs - 4000}}},
    {"cycles run beyond the real time are not owed later",
     {{0, Do::Spend, 5 * kCyclesPerMs}, {kMs, Do::Take, 0}, {kMs, Do::Take, kCyclesPerMs}}},
    {"one look never runs more than the cap, and leaves nothing over",
     {{3 * kCapMs * kMs, Do::Take, kCapMs * kCyclesPerMs}, {150, Do::Take, 1}}},
    {"the carry and the time since the last look together are capped",
     {{kCapMs * kMs - 50, Do::Take, kCapMs * kCyclesPerMs - 1}, {kCapMs * kMs, Do::Take, kCapMs * kCyclesPerMs}, {50, Do::Take, 0}}},
    // Running what a look gave took longer than the time it was worth: the
    // next look owes nothing for that running, nor the carry.
    {"running slower than the clock is not owed",
     {{10 * kMs + 50, Do::Take, 10 * kCyclesPerMs},
      {kCapMs * kMs + 50 * kMs, Do::Ran, 0},
      {kMs + 60, Do::Take, kCyclesPerMs}}},
    // Running that kept up leaves the time it took, and the carry, to the
    // board, which then keeps its clock.
    {"running that keeps up keeps the clock",
     {{60 * kMs + 50, Do::Take, 60 * kCyclesPerMs}, {20 * kMs + 60, Do::Ran, 0}, {0, Do::Take, 20 * kCyclesPerMs + 1}}},
    {"running exactly as long as the look was worth keeps the clock",
     {{10 * kMs, Do::Take, 10 * kCyclesPerMs}, {10 * kMs, Do::Ran, 0}, {0, Do::Take, 10 * kCyclesPerMs}}},
};

TEST(RealTimePace, EachLookIsWorthTheRealTimeSinceTheLast) {
    for (const PaceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        g_now = Clock::time_point{} + std::chrono::hours(1);
        sim::RealTimePace pace(kCyclesPerMs, kCapMs, &FakeNow);
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const Event& e = c.events[i];
            g_now += nanoseconds(e.advanceNs);
            switch (e.what) {
                case Do::Take: EXPECT_EQ(pace.Take(), e.cycles); break;
                case Do::Spend: pace.Spent(e.cycles); break;
                case Do::Ran: pace.Ran(); break;
            }
        }
    }
}

// A clock whose cycle is no whole number of nanoseconds (48 MHz: 20.83 ns)
// keeps its rate over many looks, each worth a fraction of a cycle or more.
TEST(RealTimePace, AClockOfNoWholeNanosecondsKeepsItsRate) {
    constexpr std::uint64_t k48MHz = 48000;  // cycles a ms
    for (const std::int64_t lookNs : {1000, 21, 7}) {
        SCOPED_TRACE(lookNs);
        g_now = Clock::time_point{} + std::chrono::hours(1);
        sim::RealTimePace pace(k48MHz, kCapMs, &FakeNow);
        std::uint64_t cycles = 0;
        for (std::int64_t t = 0; t < kMs; t += lookNs) {
            g_now += nanoseconds(lookNs);
            cycles += pace.Take();
        }
        // Every look up to the last whole one past the ms: 48 cycles a us.
        const std::int64_t looked = (kMs + lookNs - 1) / lookNs * lookNs;
        EXPECT_EQ(cycles, static_cast<std::uint64_t>(looked) * k48MHz / kMs);
    }
}

}  // namespace
