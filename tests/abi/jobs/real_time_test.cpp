// The simulated board runs on in real time while the host makes no call
// (key "realtime", on for a board built from the environment): a program
// left running while the host waits makes progress at the board's rate.
// Without it simulated time passes only with the host's calls, the same on
// every run.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "host_session.h"

namespace jobs {
namespace {

constexpr std::uint32_t kLoop = 0x1000;
// ADD r1, r1, #1; B back: one count every four cycles.
const std::vector<std::uint8_t> kCounter = {0x01, 0x10, 0x81, 0xE2, 0xFD, 0xFF, 0xFF, 0xEA};
constexpr std::uint32_t kCyclesPerCount = 4;

std::uint32_t ReadR1() {
    const Result r = Command(JTAG_CMD_READ_REGS).Put(16, 0).Put(84, 1).PutText(88, "r1").Send();
    EXPECT_EQ(r.status, 0);
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t{r.area[k]} << (8 * k);
    return v;
}

// Starts the counter from 0, waits `ms` of real time without any call, stops
// it and answers the count.
std::uint32_t CountWhileHostWaits(int ms) {
    EXPECT_EQ(WriteMem(kLoop, kCounter.data(), static_cast<std::int32_t>(kCounter.size())).status, 0);
    EXPECT_EQ(Command(JTAG_CMD_SET_REG).PutText(16, "r1").Put(80, 0).Send().status, 0);
    EXPECT_EQ(Command(JTAG_CMD_SET_REG).PutText(16, "pc").Put(80, kLoop).Send().status, 0);
    EXPECT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    EXPECT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    return ReadR1();
}

void FreshBoard(bool realTime) {
    sim::TargetConfig config;
    engine::EngineResetForTest();
    engine::MemoryResetForTest();
    cable::CableResetForTest(true);
    host::HostResetForTest();
    platform::simbind::BindingConfig binding;
    binding.target = config;
    binding.real_time = realTime;
    platform::simbind::RecreateSimTarget(binding);
    ASSERT_EQ(platform::simbind::SimRealTime(), realTime);
    ASSERT_EQ(Command(JTAG_CMD_OPEN).Put(16, 0).PutText(20, "lpt1").Send().status, 0);
    ASSERT_EQ(Command(JTAG_CMD_ATTACH).Put(16, 0).Send().status, 0);
}

TEST(RealTime, ProgramRunsOnWhileTheHostWaits) {
    constexpr int kWaitMs = 200;
    ASSERT_NO_FATAL_FAILURE(FreshBoard(false));
    const std::uint32_t still = CountWhileHostWaits(kWaitMs);
    ASSERT_NO_FATAL_FAILURE(FreshBoard(false));
    EXPECT_EQ(CountWhileHostWaits(kWaitMs / 4), still) << "without real time the count depends on the calls alone";

    // With real time the count goes beyond what the calls give by at least
    // two quiet slices of 10 ms. A slow machine runs fewer slices per wait,
    // so the host waits again (stop, look, run on) until they are there.
    // The ticker starts with the board: from here on, real time bounds the
    // quiet slices it can have run.
    const auto boardStart = std::chrono::steady_clock::now();
    ASSERT_NO_FATAL_FAILURE(FreshBoard(true));
    constexpr std::uint32_t kSliceMs = 10;
    constexpr std::uint32_t kSlice = kSliceMs * sim::Target::kCyclesPerMs / kCyclesPerCount;
    std::uint32_t counted = CountWhileHostWaits(kWaitMs);
    std::uint32_t rounds = 1;  // each round's calls give at most `still`
    constexpr std::uint32_t kMaxRounds = 300;
    while (counted < rounds * still + 2 * kSlice && rounds < kMaxRounds) {
        ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(kWaitMs));
        ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
        counted = ReadR1();
        ++rounds;
    }
    EXPECT_GE(counted, rounds * still + 2 * kSlice) << rounds << " waits; without real time: " << still;
    // And no faster than real time: at most one slice per slice of real time
    // since the board was built (and one more for the ticker's phase), on
    // top of what each round's calls give.
    const auto elapsedMs = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - boardStart).count());
    const std::uint32_t maxSlices = elapsedMs / kSliceMs + 1;
    EXPECT_LE(counted, rounds * still + maxSlices * kSlice)
        << rounds << " waits in " << elapsedMs << " ms; without real time: " << still;
    // Back to deterministic for the tests after this one.
    platform::simbind::RecreateSimTarget({});
    EXPECT_FALSE(platform::simbind::SimRealTime());
}

TEST(RealTime, KeyTakesOnlyZeroOrOne) {
    platform::simbind::BindingConfig config;
    EXPECT_TRUE(platform::simbind::ApplySetting(config, "realtime", "1"));
    EXPECT_TRUE(config.real_time);
    EXPECT_TRUE(platform::simbind::ApplySetting(config, "realtime", "0"));
    EXPECT_FALSE(config.real_time);
    EXPECT_FALSE(platform::simbind::ApplySetting(config, "realtime", "yes"));
    EXPECT_FALSE(config.real_time);
}

}  // namespace
}  // namespace jobs
