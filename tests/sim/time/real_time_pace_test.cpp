// The real-time pace: what a look is worth, and a simulator slower than
// the board's clock. The margins are wide (tens of milliseconds against
// statements that follow each other directly).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sim/target/real_time_pace.h"

namespace {

constexpr std::uint64_t kCyclesPerMs = 10000;
constexpr std::uint32_t kCapMs = 100;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(RealTimePace, ALookIsWorthTheRealTimeUpToTheCap) {
    sim::RealTimePace pace(kCyclesPerMs, kCapMs);
    SleepMs(20);
    const std::uint64_t worth = pace.Take();
    EXPECT_GE(worth, 20 * kCyclesPerMs);
    EXPECT_LE(worth, kCapMs * kCyclesPerMs);
    SleepMs(3 * kCapMs);
    EXPECT_EQ(pace.Take(), kCapMs * kCyclesPerMs) << "one look never runs more than the cap";
}

// Running what a look gave took longer than the time it was worth: the
// next look owes nothing for that running, so an overloaded simulator does
// not spend every look on a whole cap.
TEST(RealTimePace, RunningSlowerThanTheClockIsNotOwed) {
    sim::RealTimePace pace(kCyclesPerMs, kCapMs);
    SleepMs(10);
    ASSERT_GT(pace.Take(), 0u);
    SleepMs(kCapMs + 50);  // the "run" of those cycles took far longer
    pace.Ran();
    EXPECT_LT(pace.Take(), kCapMs * kCyclesPerMs / 2);
}

// Running that kept up leaves the time it took to the board, which then
// keeps its clock.
TEST(RealTimePace, RunningThatKeepsUpKeepsTheClock) {
    sim::RealTimePace pace(kCyclesPerMs, kCapMs);
    SleepMs(60);
    ASSERT_GE(pace.Take(), 60 * kCyclesPerMs);
    SleepMs(20);  // the run took less than the 60 ms it was worth
    pace.Ran();
    EXPECT_GE(pace.Take(), 20 * kCyclesPerMs);
}

}  // namespace
