// Instructions per second of the simulated core and of Unicorn's JIT on the
// same corpus programs (CRC-32 and sort), run from reset to the end marker
// again and again for about a second each; prints both and their ratio.
//
//   bench_sim_unicorn [seconds-per-measurement]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "firmware/common/layout.h"
#include "sim/cpu/arm7tdmi.h"
#include "sim/mem/image.h"
#include "sim/mem/memory.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kResetCpsr = 0xD3;  // SVC mode, IRQ and FIQ masked
constexpr std::uint64_t kMaxInstructions = 10'000'000;

struct Measurement {
    double instructionsPerSecond = 0;
    std::uint64_t instructionsPerRun = 0;
    bool ok = false;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

Measurement MeasureSim(const std::vector<std::uint8_t>& ram, double seconds) {
    Measurement m;
    sim::Memory memory;
    sim::Arm7tdmi core;
    std::uint64_t total = 0;
    const auto start = Clock::now();
    do {
        memory.PokeBytes(0, ram);
        core.Reset();
        const std::uint64_t before = core.Instructions();
        if (!core.RunUntil(memory, FW_DONE_ADDR, kMaxInstructions)) return m;
        m.instructionsPerRun = core.Instructions() - before;
        total += m.instructionsPerRun;
    } while (Seconds(start) < seconds);
    m.instructionsPerSecond = total / Seconds(start);
    m.ok = true;
    return m;
}

// Unicorn has no instruction counter at full speed: each run executes the
// same program as the simulated core, so it is credited with the same count.
Measurement MeasureUnicorn(const std::vector<std::uint8_t>& ram, std::uint64_t perRun, double seconds) {
    Measurement m;
    uc_engine* uc = nullptr;
    if (uc_open(UC_ARCH_ARM, UC_MODE_ARM, &uc) != UC_ERR_OK) return m;
    uc_ctl_set_cpu_model(uc, UC_CPU_ARM_TI925T);
    uc_mem_map(uc, 0, FW_RAM_SIZE, UC_PROT_ALL);
    std::uint64_t total = 0;
    const auto start = Clock::now();
    do {
        uc_mem_write(uc, 0, ram.data(), ram.size());
        std::uint32_t cpsr = kResetCpsr;
        uc_reg_write(uc, UC_ARM_REG_CPSR, &cpsr);
        if (uc_emu_start(uc, 0, FW_DONE_ADDR, 0, 0) != UC_ERR_OK) {
            uc_close(uc);
            return m;
        }
        total += perRun;
    } while (Seconds(start) < seconds);
    m.instructionsPerSecond = total / Seconds(start);
    m.instructionsPerRun = perRun;
    m.ok = true;
    uc_close(uc);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    std::printf("%-12s %12s %16s %16s %8s\n", "program", "instr/run", "sim instr/s", "unicorn instr/s", "ratio");
    int failures = 0;
    for (const char* name : {"crc32", "sort", "crc32_thumb", "sort_thumb"}) {
        const std::string path = std::string(A7_FIRMWARE_DIR) + "/" + name + ".elf";
        const auto file = sim::ReadFileBytes(path);
        sim::Memory loaded;
        sim::ElfImage image;
        if (!file || sim::LoadElf(loaded, *file, image) != sim::ImageError::None) {
            std::printf("%-12s cannot load %s\n", name, path.c_str());
            ++failures;
            continue;
        }
        // Each run restores the loaded bytes (code and initialised data); the
        // startup clears .bss and the result block itself.
        std::uint32_t end = 0;
        for (const sim::ElfSegment& s : image.segments)
            if (s.fileSize > 0 && s.physAddr + s.fileSize > end) end = s.physAddr + s.fileSize;
        std::vector<std::uint8_t> ram(end);
        loaded.PeekBytes(0, ram);
        const Measurement ours = MeasureSim(ram, seconds);
        const Measurement theirs = ours.ok ? MeasureUnicorn(ram, ours.instructionsPerRun, seconds) : Measurement{};
        if (!ours.ok || !theirs.ok) {
            std::printf("%-12s did not reach the end marker (%s)\n", name, ours.ok ? "Unicorn" : "simulated core");
            ++failures;
            continue;
        }
        std::printf("%-12s %12llu %16.0f %16.0f %8.2f\n", name,
                    static_cast<unsigned long long>(ours.instructionsPerRun), ours.instructionsPerSecond,
                    theirs.instructionsPerSecond, theirs.instructionsPerSecond / ours.instructionsPerSecond);
    }
    std::printf("ratio = Unicorn / simulated core\n");
    return failures == 0 ? 0 : 1;
}
