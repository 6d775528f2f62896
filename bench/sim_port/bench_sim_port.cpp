// Simulated parallel-port accesses per second through the io half of the
// platform seam, with the core halted in debug state and with it running
// at system speed. The access mix is the bit-banged clock of the cable:
// data write (TCK low), status read (TDO), data write (TCK high). A third
// figure has the core read a CFI flash in a loop, every read through the
// board's flash device.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "bench/common/count_argument.h"
#include "platform/platform.h"
#include "platform/sim/sim_binding.h"
#include "sim/target/config_text.h"

namespace {

constexpr std::uint16_t kData = platform::simbind::kDefaultPortBase;
constexpr std::uint16_t kStatus = kData + 1;
constexpr std::uint64_t kDefaultClocks = 4'000'000;  // 3 accesses each; argv[1] overrides (e.g. under callgrind)
std::uint64_t g_clocks = kDefaultClocks;
constexpr double kRealPortPerSecond = 1e6;  // an ISA-timed parallel port

constexpr std::uint32_t kAddR2R2One = 0xE2822001;  // ADD r2, r2, #1
constexpr std::uint32_t kBranchBack = 0xEAFFFFFD;  // B .-4 (from 0x8 to 0x4)
constexpr std::uint32_t kNop = 0xE1A00000;         // MOV r0, r0
constexpr std::uint32_t kMovR1Flash = 0xE3A01601;  // MOV r1, #0x00100000
constexpr std::uint32_t kLdrR3R1 = 0xE5913000;     // LDR r3, [r1]
constexpr const char* kFlashSetting = "am29lv160db@0x00100000";
// Core cycles per port access on the flash board: enough that the core's
// reads, not the port's, set the pace.
constexpr const char* kFlashClock = "16";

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

std::vector<std::uint8_t> Program(std::initializer_list<std::uint32_t> words) {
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
    t.LoadBytes(0, Program({kNop, kAddR2R2One, kBranchBack}));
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

    // The same board with the flash fitted, the core reading it in a loop.
    if (!sim::ApplyTargetSetting(config.target, "flash", kFlashSetting) ||
        !sim::ApplyTargetSetting(config.target, "clock", kFlashClock)) {
        std::printf("flash settings not taken; skipping the flash figure\n");
        return 1;
    }
    platform::simbind::RecreateSimTarget(config);
    sim::Target& f = platform::simbind::SimTarget();
    f.LoadBytes(0, Program({kMovR1Flash, kLdrR3R1, kBranchBack}));
    Measure("core reading flash, 16 cycles an access:");
    std::printf("(core ran %llu cycles reading flash)\n", static_cast<unsigned long long>(f.Core().Cycles()));
    std::printf("goal: >= 20 M accesses/s\n");
    return 0;
}
