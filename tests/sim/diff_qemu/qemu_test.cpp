// Each unprivileged corpus program twice: as a Linux-user process under
// qemu-arm, which prints its result block and exits, and on the simulated
// core, which stops at the end marker. The result blocks must agree, except
// for the words where the ARM7TDMI differs from later cores by design.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "tests/sim/diff_common/fw_runner.h"

namespace fwtest {
namespace {

constexpr std::uint64_t kBudget = 3'000'000;  // instructions on the simulated core
constexpr int kQemuSeconds = 20;              // wall-clock bound for one qemu process

// Result words that differ from qemu's on purpose: qemu's ARMv4T model
// stores PC + 8 and reads r15 + 8 where the ARM7TDMI gives + 12, and it
// makes misaligned word accesses unrotated and unaligned. The ARM7TDMI
// values of these words are checked in tests/sim/firmware.
struct ArmSpecificWord {
    const char* program;
    unsigned word;
    const char* why;
};
constexpr ArmSpecificWord kArm7Specific[] = {
    {"arm7_quirks", 0, "STR pc: +12 on ARM7TDMI, +8 in qemu"},
    {"arm7_quirks", 1, "STM with pc: +12 on ARM7TDMI, +8 in qemu"},
    {"arm7_quirks", 2, "register-shifted r15 operands: +12 on ARM7TDMI"},
    {"arm7_quirks", 4, "misaligned LDR: rotated on ARM7TDMI"},
    {"arm7_quirks", 5, "misaligned LDR: rotated on ARM7TDMI"},
    {"arm7_quirks", 6, "misaligned LDR: rotated on ARM7TDMI"},
    {"arm7_quirks", 7, "misaligned STR: aligned word on ARM7TDMI"},
    {"arm7_quirks", 8, "misaligned STR: aligned word on ARM7TDMI"},
};

const char* Arm7Specific(const std::string& program, unsigned word) {
    for (const ArmSpecificWord& w : kArm7Specific)
        if (program == w.program && word == w.word) return w.why;
    return nullptr;
}

// Runs the Linux-user variant; nullopt with a reason when it did not print
// a whole block and exit 0.
std::optional<ResultBlock> RunQemu(const CorpusEntry& e, std::string& why) {
    const std::string cmd = std::string(A7_TIMEOUT) + " " + std::to_string(kQemuSeconds) + " " +
                            (e.bigEndian ? A7_QEMU_ARMEB : A7_QEMU_ARM) + " -cpu ti925t " +
                            FirmwarePath(e.name + "-linux.elf") + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) {
        why = "cannot start " + cmd;
        return std::nullopt;
    }
    ResultBlock block{};
    unsigned n = 0;
    char line[64];
    while (std::fgets(line, sizeof line, p)) {
        unsigned v = 0;
        if (n < block.size() && std::sscanf(line, "%8x", &v) == 1) block[n] = v;
        ++n;
    }
    const int status = pclose(p);
    if (status != 0) {
        why = "qemu exit status " + std::to_string(status) + " for " + cmd;
        return std::nullopt;
    }
    if (n != block.size()) {
        why = "qemu printed " + std::to_string(n) + " lines, expected " + std::to_string(block.size());
        return std::nullopt;
    }
    return block;
}

std::vector<CorpusEntry> Unprivileged() {
    std::vector<CorpusEntry> out;
    for (const CorpusEntry& e : ReadCorpus())
        if (!e.privileged && !e.spins) out.push_back(e);
    return out;
}

class QemuResults : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(QemuResults, ResultBlockMatchesTheSimulatedCore) {
    const CorpusEntry& e = GetParam();
    std::string why;
    const auto qemu = RunQemu(e, why);
    ASSERT_TRUE(qemu.has_value()) << why;

    SimRunner sim;
    ASSERT_EQ(sim.Load(e), "");
    ASSERT_TRUE(sim.RunToDone(kBudget)) << "stopped at " << Hex(sim.core.Pc());
    ASSERT_EQ(sim.FaultWord(), 0u);
    const ResultBlock ours = sim.Result();

    unsigned aroundCount = 0;
    for (unsigned i = 0; i < ours.size(); ++i) {
        if (const char* why = Arm7Specific(e.name, i)) {
            ++aroundCount;
            std::printf("  %s word %u: ours %s qemu %s (%s)\n", e.name.c_str(), i, Hex(ours[i]).c_str(),
                        Hex((*qemu)[i]).c_str(), why);
            continue;
        }
        EXPECT_EQ(ours[i], (*qemu)[i]) << e.name << " result word " << i;
    }
    std::printf("qemu-arm: %-22s %8llu instructions on the simulated core%s\n", e.name.c_str(),
                static_cast<unsigned long long>(sim.instructions),
                aroundCount ? ", ARM7TDMI-specific words listed above" : "");
}

std::string Name(const ::testing::TestParamInfo<CorpusEntry>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Corpus, QemuResults, ::testing::ValuesIn(Unprivileged()), Name);

TEST(QemuCoverage, EveryUnprivilegedProgramHasALinuxVariant) {
    const auto corpus = ReadCorpus();
    ASSERT_FALSE(corpus.empty());
    for (const CorpusEntry& e : corpus) {
        const bool covered = !e.privileged && !e.spins;
        // qemu-arm's Linux-user mode has no debug comms channel: programs
        // that use it are compared on Unicorn only, around their CP14 transfers.
        std::printf("%-22s qemu-arm: %s\n", e.name.c_str(),
                    covered   ? "result block compared"
                    : e.comms ? "comms channel, no CP14 in qemu-arm (Unicorn only, around CP14)"
                              : "privileged or spinning (Unicorn only)");
        if (!e.privileged) {
            FILE* f = std::fopen(FirmwarePath(e.name + "-linux.elf").c_str(), "rb");
            EXPECT_NE(f, nullptr) << e.name;
            if (f) std::fclose(f);
        }
    }
}

}  // namespace
}  // namespace fwtest
