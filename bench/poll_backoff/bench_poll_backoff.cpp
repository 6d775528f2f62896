// A wait for a running program as the tools do it (look at the status word,
// then sleep by tools::PollBackoff), on the in-process simulated board
// running in real time: per program length and longest wait, the port
// accesses the wait cost and how long after the program's end it saw the
// stop.
//
// The program counts r0 down at 4 cycles a round, then stops at the
// hardware breakpoint; its length at the board's 10 MHz is known, so the
// lateness is the wall time from the resume to the seen stop less that.
//
//   bench_poll_backoff
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "tests/common/in_process_exports.h"
#include "bench/openocd/inproc_session.h"
#include "tools/common/jtag_client.h"
#include "tools/common/poll_backoff.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kLoop = 0x1000;
// SUBS r0, r0, #1; BNE back (4 cycles a round); B . where the breakpoint is.
const std::uint32_t kCountDown[] = {0xE2500001, 0x1AFFFFFD, 0xEAFFFFFE};
constexpr std::uint32_t kCyclesPerRound = 4;
constexpr int kRepeats = 5;

struct Wait {
    double accesses = 0;
    double lateMs = 0;
};

bool OneWait(tools::JtagClient& client, int runMs, int longestMs, Wait* w) {
    const std::uint32_t rounds = static_cast<std::uint32_t>(runMs) * sim::Target::kCyclesPerMs / kCyclesPerRound;
    if (!client.WriteMemory(kLoop, kCountDown, sizeof kCountDown, false) || !client.SetRegister("r0", rounds) ||
        !client.SetRegister("pc", kLoop) || !client.SetHardwareBreak(kLoop + 8))
        return false;
    tools::PollBackoff backoff(longestMs);
    const auto t0 = Clock::now();
    if (!client.Run()) return false;
    const std::uint64_t a0 = platform::simbind::SimPortAccesses();
    while (!client.GetStatus().dbgack()) std::this_thread::sleep_for(std::chrono::milliseconds(backoff.Next()));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    w->accesses += static_cast<double>(platform::simbind::SimPortAccesses() - a0) / kRepeats;
    w->lateMs += (ms - runMs) / kRepeats;
    return static_cast<bool>(client.Stop());
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    if (!benchsession::RunWithOwnScope(argv, "bench_poll_backoff")) return 1;
    testsupport::ResetLibraryForTest();
    platform::simbind::BindingConfig binding;
    binding.real_time = true;
    platform::simbind::RecreateSimTarget(binding);
    tools::JtagClient client(testsupport::InProcessExports());
    if (!client.Open("lpt1", 0) || !client.Attach(false)) {
        std::fprintf(stderr, "bench_poll_backoff: the board does not answer\n");
        return 1;
    }
    const int runs[] = {2, 20, 200, 2000};
    const int longest[] = {1, 2, 5, 10, 20};
    std::printf("mean of %d waits: port accesses of the wait / ms seen late\n", kRepeats);
    std::printf("| program runs (ms) |");
    for (int c : longest) std::printf(" longest wait %d ms |", c);
    std::printf("\n|---:|");
    for (std::size_t i = 0; i < std::size(longest); ++i) std::printf("---:|");
    std::printf("\n");
    for (int run : runs) {
        std::printf("| %d |", run);
        for (int c : longest) {
            Wait w;
            for (int k = 0; k < kRepeats; ++k)
                if (!OneWait(client, run, c, &w)) {
                    std::fprintf(stderr, "bench_poll_backoff: a wait failed\n");
                    return 1;
                }
            std::printf(" %.0f / %.1f |", w.accesses, w.lateMs);
        }
        std::printf("\n");
    }
    return 0;
}
