// Latency of the four flag exports (getJtagProcess, jtagGetLastError,
// setJtagProcessBreak, jtagClearLastError) while a 64 KiB background read
// runs: they take no lock and must answer at once. Prints p50, p99 and the
// largest of many calls, in microseconds; the goal is p99 <= 10 us.
// The break and clear exports are timed on their own after the read, as
// during it they would stop it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/openocd/inproc_session.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double p50, p99, max;
    std::size_t n;
};

Figures Summarise(std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    return {at(0.50), at(0.99), us.back(), us.size()};
}

template <typename F>
double TimeOne(F&& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void Print(const char* name, std::vector<double>& us) {
    const Figures f = Summarise(us);
    std::printf("%-22s calls %8zu  p50 %7.3f us  p99 %7.3f us  max %9.3f us\n", name, f.n, f.p50, f.p99, f.max);
}

}  // namespace

int main(int, char** argv) {
    if (!benchsession::RunWithOwnScope(argv, "bench_flag_latency")) return 1;
    if (!benchsession::OpenAndAttach()) {
        std::fprintf(stderr, "bench_flag_latency: open or attach failed\n");
        return 1;
    }
    constexpr std::int32_t kBytes = 64 * 1024;
    std::vector<std::uint8_t> dest(kBytes);
    std::vector<double> process, lastError, brk, clear;
    process.reserve(1 << 20);
    lastError.reserve(1 << 20);

    jtagClearLastError();
    if (benchsession::StartRead(0, dest.data(), kBytes) != 0) return 1;
    const auto t0 = Clock::now();
    while (true) {
        int e = 0;
        process.push_back(TimeOne([] { (void)getJtagProcess(); }));
        lastError.push_back(TimeOne([&] { e = jtagGetLastError(); }));
        if (e != JTAG_JOB_NONE) break;
        if (Clock::now() - t0 > std::chrono::seconds(300)) return 1;
    }
    const double readMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    for (int i = 0; i < 100000; ++i) {
        brk.push_back(TimeOne([] { setJtagProcessBreak(); }));
        clear.push_back(TimeOne([] { jtagClearLastError(); }));
    }
    std::printf("flag exports during a 64 KiB background read (%.0f ms):\n", readMs);
    Print("getJtagProcess", process);
    Print("jtagGetLastError", lastError);
    std::printf("after the read:\n");
    Print("setJtagProcessBreak", brk);
    Print("jtagClearLastError", clear);
    return 0;
}
