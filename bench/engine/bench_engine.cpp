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

void Row(const char* what, const char* scans, const std::function<void()>& op) {
    const std::uint64_t before = Accesses();
    for (int i = 0; i < kRepeats; ++i) op();
    const double per = static_cast<double>(Accesses() - before) / kRepeats;
    std::printf("%-28s %6s %12.1f\n", what, scans, per);
}

}  // namespace

int main() {
    platform::simbind::RecreateSimTarget({});
    std::vector<std::uint8_t> spin;
    for (int b = 0; b < 4; ++b) spin.push_back(static_cast<std::uint8_t>(kBranchToSelf >> (8 * b)));
    platform::simbind::SimTarget().LoadBytes(0, spin);
    cable::CableResetForTest(true);
    if (cable::OpenInterface(cable::kInterfaceLpt, 0, 0) != 0) {
        std::puts("the simulated adapter did not answer");
        return 1;
    }
    engine::SetSessionState(engine::SESSION_SYSDOWN);
    if (engine::TargetAttach() != 0) {
        std::puts("attach failed");
        return 1;
    }
    std::uint32_t value = 0;
    std::printf("%-28s %6s %12s\n", "operation", "scans", "port/op");
    Row("read r5", "10", [&] { engine::ArmGetReg(5, &value); });
    Row("read CPSR", "19", [&] { engine::ArmGetReg(engine::kRegCpsr, &value); });
    Row("write r5", "8", [&] { engine::ArmSetReg(5, value, 1); });
    Row("write CPSR", "13", [&] { engine::ArmSetReg(engine::kRegCpsr, value, 1); });
    Row("read r13_irq (mode switch)", "-", [&] { engine::TargetReadReg(0x12, 13, &value, 0); });
    Row("snapshot (17 reads)", "179", [] { engine::ArmSaveRegs(); });
    Row("restore (17 writes)", "141", [] { engine::ArmRestoreRegs(); });
    Row("run and stop", "-", [] {
        engine::TargetRun();
        engine::TargetStop();
    });
    Row("status word", "-", [] { engine::ArmGetStatus(); });
    // A software breakpoint on RAM: the word read, the pattern written, and
    // the one-word read-back that proves it landed; then the clear.
    constexpr std::uint32_t kBreakAt = 0x1000;
    std::uint8_t word[4] = {};
    Row("read one word", "22", [&] { engine::ReadMemory(kBreakAt, 4, word); });
    Row("write one word", "14", [&] { engine::WriteMemory(kBreakAt, 4, word, 4, false); });
    Row("software break set + clear", "-", [&] {
        engine::BreakSet(kBreakAt, engine::kBreakSoftware, engine::kBreakPattern, word);
        const std::uint32_t replaced = std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 |
                                       std::uint32_t{word[2]} << 16 | std::uint32_t{word[3]} << 24;
        engine::BreakClear(kBreakAt, replaced, engine::kBreakSoftware);
    });
    return 0;
}
