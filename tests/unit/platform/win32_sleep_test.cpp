// The resolution requests of the Windows pauses balance: each pause holds
// one only while it sleeps, from any number of threads, and none is left
// once the pauses are over. The system's own count agrees (a release
// without its request is refused).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/native/win32_sleep.h"
#include "platform/platform.h"

namespace {

using namespace platform::winsleep;

TEST(Win32Sleep, ResolutionRequestsBalanceAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kPauses = 25;
    std::atomic<bool> done{false};
    std::atomic<int> most{0};
    std::thread watcher([&] {
        while (!done.load()) {
            const int held = ResolutionRequestsHeld();
            if (held > most.load()) most.store(held);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> sleepers;
    for (int t = 0; t < kThreads; ++t)
        sleepers.emplace_back([] {
            for (int i = 0; i < kPauses; ++i) SleepUnderFineResolution(1);
        });
    for (std::thread& s : sleepers) s.join();
    done.store(true);
    watcher.join();

    EXPECT_EQ(ResolutionRequestsHeld(), 0) << "a request outlived its pause";
    EXPECT_EQ(ResolutionReleasesRefused(), 0) << "a release the system did not match";
    EXPECT_GE(most.load(), 1) << "the pauses made no request (winmm missing?)";
    EXPECT_LE(most.load(), kThreads);
}

TEST(Win32Sleep, LibraryPausesLeaveNothingHeld) {
    for (int i = 0; i < 10; ++i) platform::SleepMs(1);
    EXPECT_EQ(ResolutionRequestsHeld(), 0);
    EXPECT_EQ(ResolutionReleasesRefused(), 0);
    // Whichever way the system pauses, a pause is made and returns.
    SleepOnHighResolutionTimer(1);
    EXPECT_EQ(ResolutionRequestsHeld(), 0);
}

}  // namespace
