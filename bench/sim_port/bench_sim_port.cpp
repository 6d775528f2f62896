// Simulated parallel-port accesses per second through the io half of the
// platform seam, with the core halted in debug state and with it running
// at system speed. The access mix is the bit-banged clock of the cable:
// data write (TCK low), status read (TDO), data write (TCK high).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/common/count_argument.h"
#include "platform/platform.h"
#include "platform/sim/sim_binding.h"

namespace {

constexpr std::uint16_t kData = platform::simbind::kDefaultPortBase;
constexpr std::uint16_t kStatus = kData + 1;
constexpr std::uint64_t kDefaultClocks = 4'000'000;  // 3 accesses each; argv[1] overrides (e.g. under callgrind)
std::uint64_t g_clocks = kDefaultClocks;
constexpr double kRealPortPerSecond = 1e6;  // an ISA-timed parallel port

constexpr std::uint32_t kAddR2R2One = 0xE2822001;  // ADD r2, r2, #1
constexpr std::uint32_t kBranchBack = 0xEAFFFFFD;  // B .-4 (from 0x8 to 0x4)
constexpr std::uint32_t kNop = 0xE1A00000;         // MOV r0, r0

double Measure(const char* what) {
    const auto t0 = std::chrono::steady_clock::now();
    volatile std::uint8_t sink = 0;  // keeps the reads
    for (std::uint64_t i = 0; i < g_clocks; ++i) {
        platform::PortOut(kData, 0x00);  // TCK low in Run-Test/Idle
        sink = platform::PortIn(kStatus);
        platform::PortOut(kData, 0x01);  // TCK high
    }
    const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
    static_cast<void>(sink);
    const double rate = 3.0 * static_cast<double>(g_clocks) / d.count();
    std::printf("%-34s %8.2f M accesses/s  (%.1fx a real port at ~1 M/s)\n", what, rate / 1e6,
                rate / kRealPortPerSecond);
    return rate;
}

std::vector<std::uint8_t> Program() {
    const std::uint32_t words[] = {kNop, kAddR2R2One, kBranchBack};
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchcommon::CountArgument(argc, argv, "bench_sim_port [clocks per measurement]", &g_clocks)) return 2;
    platform::simbind::BindingConfig config;
    platform::simbind::RecreateSimTarget(config);
    sim::Target& t = platform::simbind::SimTarget();
    t.LoadBytes(0, Program());
    Measure("core running at system speed:");
    const std::uint64_t cycles = t.Core().Cycles();

    // Halt it the way a debugger would ask: DBGRQ through the synchroniser.
    t.Ice().WriteRegister(sim::kIceDebugCtrl, sim::kDbgCtrlDbgrq);
    t.Ice().SynchroniseDbgrq();
    t.RunSystemCycles(100);
    if (!t.InDebug()) {
        std::printf("core did not halt; skipping the halted figure\n");
        return 1;
    }
    std::printf("(core ran %llu cycles in the first run)\n", static_cast<unsigned long long>(cycles));
    Measure("core halted in debug state:");
    std::printf("goal: >= 20 M accesses/s\n");
    return 0;
}
