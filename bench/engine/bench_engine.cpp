// What each register, stop, run and breakpoint operation costs in port
// accesses on the bit-bang path, measured on the simulated target. A 33-bit
// scan chain 1 access that ends in Run-Test/Idle is 120 port accesses; the
// chain selection and INTEST before each single-register access add their
// own.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "cable/cable.h"
#include "engine/breakpoints.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "platform/platform.h"
#include "platform/sim/sim_binding.h"

namespace {

constexpr std::uint32_t kBranchToSelf = 0xEAFFFFFE;  // B .
constexpr int kRepeats = 100;

std::uint64_t Accesses() { return platform::simbind::SimPortAccesses(); }

// op answers whether the operation succeeded; a row whose operation failed
// says so, since its count is then not the operation's.
void Row(const char* what, const char* scans, const std::function<bool()>& op) {
    const std::uint64_t before = Accesses();
    bool ok = true;
    for (int i = 0; i < kRepeats; ++i) ok = op() && ok;
    const double per = static_cast<double>(Accesses() - before) / kRepeats;
    std::printf("%-28s %6s %12.1f%s\n", what, scans, per, ok ? "" : "  (failed)");
}

}  // namespace

int main() {
    platform::simbind::RecreateSimTarget({});
    std::vector<std::uint8_t> spin;
    for (int b = 0; b < 4; ++b) spin.push_back(static_cast<std::uint8_t>(kBranchToSelf >> (8 * b)));
    platform::simbind::SimTarget().LoadBytes(0, spin);
    cable::CableResetForTest(true);
    if (cable::OpenInterface(cable::kInterfaceLpt, 0, 0) != cable::OpenResult::kCableOk) {
        std::puts("the simulated adapter did not answer");
        return 1;
    }
    engine::SetSessionState(engine::SESSION_SYSDOWN);
    if (engine::TargetAttach() != engine::AttachResult::kOk) {
        std::puts("attach failed");
        return 1;
    }
    std::uint32_t value = 0;
    std::printf("%-28s %6s %12s\n", "operation", "scans", "port/op");
    using engine::RegResult;
    Row("read r5", "10", [&] { return engine::ArmGetReg(5, &value) == RegResult::kOk; });
    Row("read CPSR", "19", [&] { return engine::ArmGetReg(engine::kRegCpsr, &value) == RegResult::kOk; });
    Row("write r5", "8", [&] { return engine::ArmSetReg(5, value, 1) == RegResult::kOk; });
    Row("write CPSR", "13", [&] { return engine::ArmSetReg(engine::kRegCpsr, value, 1) == RegResult::kOk; });
    Row("read r13_irq (mode switch)", "-",
        [&] { return engine::TargetReadReg(0x12, 13, &value, 0) == RegResult::kOk; });
    Row("snapshot (17 reads)", "179", [] { return engine::ArmSaveRegs() == engine::SnapshotResult::kOk; });
    Row("restore (17 writes)", "141", [] { return engine::ArmRestoreRegs() == engine::SnapshotResult::kOk; });
    Row("run and stop", "-", [] {
        const bool ran = engine::TargetRun() == engine::StateResult::kOk;
        return engine::TargetStop() == engine::StopResult::kOk && ran;
    });
    Row("status word", "-", [] {
        engine::ArmGetStatus();
        return true;
    });
    // A software breakpoint on RAM: the word read, the pattern written, and
    // the one-word read-back that proves it landed; then the clear.
    constexpr std::uint32_t kBreakAt = 0x1000;
    std::uint8_t word[4] = {};
    Row("read one word", "22", [&] { return engine::ReadMemory(kBreakAt, 4, word) == engine::ReadResult::kOk; });
    Row("write one word", "14",
        [&] { return engine::WriteMemory(kBreakAt, 4, word, 4, false) == engine::WriteResult::kOk; });
    Row("software break set + clear", "-", [&] {
        const bool set =
            engine::BreakSet(kBreakAt, engine::kBreakSoftware, engine::kBreakPattern, word) == engine::BreakResult::kOk;
        const std::uint32_t replaced = std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 |
                                       std::uint32_t{word[2]} << 16 | std::uint32_t{word[3]} << 24;
        return engine::BreakClear(kBreakAt, replaced, engine::kBreakSoftware) == engine::BreakResult::kOk && set;
    });
    return 0;
}
