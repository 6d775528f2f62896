// Simulated instructions per second of the ARM7TDMI core: a bitwise CRC-32
// over 256 bytes and a bubble sort of 64 words, both looping forever, run
// through the fast path (RunCycles) and through the per-cycle interface a
// target's glue uses (Pending / bus / Clock). Prints the figures; the goal
// is at least 50 M instructions/s on the fast path.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "bench/common/count_argument.h"
#include "sim/cpu/arm7tdmi.h"
#include "sim/mem/memory.h"

namespace {

constexpr std::uint32_t kCrcPoly = 0xEDB88320;  // reflected CRC-32
constexpr std::uint32_t kCrcBuffer = 0x8000;
constexpr std::uint32_t kCrcLength = 256;
constexpr std::uint32_t kCrcResult = kCrcBuffer + kCrcLength;  // the program stores its CRC here
constexpr std::uint32_t kSortSeed = 0x12345678;
constexpr std::uint64_t kDefaultCycles = 60'000'000;  // per measurement; argv[1] overrides (e.g. under callgrind)
std::uint64_t g_cycles = kDefaultCycles;

// start: r0 = buffer, r1 = length, r2 = ~0; per byte eight shift/xor steps
// with the polynomial in r3; stores ~r2 after the buffer and starts again.
constexpr std::uint32_t kCrcProgram[] = {
    0xE3A00902,  // start: MOV r0, #0x8000
    0xE3A01C01,  //        MOV r1, #256
    0xE3E02000,  //        MVN r2, #0
    0xE4D04001,  // outer: LDRB r4, [r0], #1
    0xE0222004,  //        EOR r2, r2, r4
    0xE3A05008,  //        MOV r5, #8
    0xE1B020A2,  // inner: MOVS r2, r2, LSR #1
    0x20222003,  //        EORCS r2, r2, r3
    0xE2555001,  //        SUBS r5, r5, #1
    0x1AFFFFFB,  //        BNE inner
    0xE2511001,  //        SUBS r1, r1, #1
    0x1AFFFFF6,  //        BNE outer
    0xE1E02002,  //        MVN r2, r2
    0xE5802000,  //        STR r2, [r0]
    0xEAFFFFF0,  //        B start
};

// start: fill 64 words at 0x9000 from an xorshift generator seeded by r7,
// then bubble-sort them (unsigned) and start again.
constexpr std::uint32_t kSortProgram[] = {
    0xE3A00A09,  // start: MOV r0, #0x9000
    0xE3A01040,  //        MOV r1, #64
    0xE1A06007,  //        MOV r6, r7
    0xE0266686,  // fill:  EOR r6, r6, r6, LSL #13
    0xE02668A6,  //        EOR r6, r6, r6, LSR #17
    0xE0266286,  //        EOR r6, r6, r6, LSL #5
    0xE2511001,  //        SUBS r1, r1, #1
    0xE7806101,  //        STR r6, [r0, r1, LSL #2]
    0x1AFFFFF9,  //        BNE fill
    0xE1A07006,  //        MOV r7, r6
    0xE3A01040,  //        MOV r1, #64
    0xE2511001,  // outer: SUBS r1, r1, #1
    0x0AFFFFF2,  //        BEQ start
    0xE1A02000,  //        MOV r2, r0
    0xE1A03001,  //        MOV r3, r1
    0xE8920030,  // inner: LDMIA r2, {r4, r5}
    0xE1540005,  //        CMP r4, r5
    0x85825000,  //        STRHI r5, [r2]
    0x85824004,  //        STRHI r4, [r2, #4]
    0xE2822004,  //        ADD r2, r2, #4
    0xE2533001,  //        SUBS r3, r3, #1
    0x1AFFFFF8,  //        BNE inner
    0xEAFFFFF3,  //        B outer
};

std::uint32_t HostCrc(const sim::Memory& m) {
    std::uint32_t crc = ~0u;
    for (std::uint32_t i = 0; i < kCrcLength; ++i) {
        std::uint8_t b = 0;
        m.Peek8(kCrcBuffer + i, b);
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ ((crc & 1) ? kCrcPoly : 0);
    }
    return ~crc;
}

struct Workload {
    sim::Memory memory;
    sim::Arm7tdmi core;
};

template <std::size_t N>
void Load(Workload& w, const std::uint32_t (&program)[N]) {
    for (std::size_t i = 0; i < N; ++i) w.memory.Poke32(static_cast<std::uint32_t>(4 * i), program[i]);
    w.core.Reset();
    w.core.SetCpsr(static_cast<std::uint32_t>(sim::Mode::System) | sim::psr::kI | sim::psr::kF);
    w.core.SetPc(0);
}

// Clocks as the target glue does, one Pending/Clock pair per cycle.
void RunGlue(Workload& w, std::uint64_t cycles) {
    for (std::uint64_t i = 0; i < cycles; ++i) {
        sim::BusCycle c = w.core.Pending();
        bool ok = true;
        if (w.core.MemoryCycle()) ok = c.type == sim::CycleType::Write ? w.memory.Write(c) : w.memory.Read(c);
        w.core.Clock(c.data, !ok, false);
    }
}

template <typename Run>
void Measure(const char* name, const char* path, Workload& w, Run run) {
    const std::uint64_t i0 = w.core.Instructions(), c0 = w.core.Cycles();
    const auto t0 = std::chrono::steady_clock::now();
    run(w, g_cycles);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double instr = static_cast<double>(w.core.Instructions() - i0);
    const double cyc = static_cast<double>(w.core.Cycles() - c0);
    std::printf("%-8s %-11s %8.1f M instructions/s  %8.1f M cycles/s  (%.2f cycles/instruction)\n", name, path,
                instr / s / 1e6, cyc / s / 1e6, cyc / instr);
}

}  // namespace

int main(int argc, char** argv) {
    if (!benchcommon::CountArgument(argc, argv, "sim_core_bench [cycles per measurement]", &g_cycles)) return 2;
    bool ok = true;
    {
        Workload w;
        for (std::uint32_t i = 0; i < kCrcLength; ++i)
            w.memory.Poke8(kCrcBuffer + i, static_cast<std::uint8_t>(i * 7 + 3));
        Load(w, kCrcProgram);
        w.core.SetReg(3, kCrcPoly);
        Measure("crc32", "RunCycles", w, [](Workload& x, std::uint64_t n) { x.core.RunCycles(x.memory, n); });
        Measure("crc32", "Pending/Clock", w, RunGlue);
        const std::uint32_t got = w.memory.Word(kCrcResult), want = HostCrc(w.memory);
        std::printf("crc32    result 0x%08X, host 0x%08X: %s\n", got, want, got == want ? "agree" : "DIFFER");
        ok = ok && got == want;
    }
    {
        Workload w;
        Load(w, kSortProgram);
        w.core.SetReg(7, kSortSeed);
        Measure("sort", "RunCycles", w, [](Workload& x, std::uint64_t n) { x.core.RunCycles(x.memory, n); });
        Measure("sort", "Pending/Clock", w, RunGlue);
    }
    std::printf("goal: 50 M instructions/s on RunCycles\n");
    return ok ? 0 : 1;
}
