// The io half of the platform seam bound to the simulated target: the
// adapter answers at its port base, time is simulated.
#include <cstdio>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/sim/sim_binding.h"

namespace platform {
namespace simbind {
namespace {

struct Binding {
    explicit Binding(const BindingConfig& c) : config(c), target(c.target) {}
    BindingConfig config;
    sim::Target target;
    std::uint64_t accesses = 0;
    bool refused = false;  // built otherwise than configured: nothing answers
};

// The board behind the port, process-wide like the port itself; built at
// the first access (constant-initialised, so no guard on every access).
std::unique_ptr<Binding> g_simBoard;

// A board that cannot be built as configured (an image that does not load,
// a region refused) is not run empty: it says why on stderr and answers
// nothing, so the host's first open fails.
[[gnu::noinline]] void CreateFromEnvironment() {
    g_simBoard = std::make_unique<Binding>(ConfigFromEnvironment());
    const std::string& errors = g_simBoard->target.LoadErrors();
    if (errors.empty()) return;
    std::fprintf(stderr, "arm7jtag-sim: the simulated board cannot be built as configured:\n%s", errors.c_str());
    g_simBoard->refused = true;
}

// Every port access comes here: the board exists after the first.
inline Binding& Get() {
    if (!g_simBoard) [[unlikely]] CreateFromEnvironment();
    return *g_simBoard;
}

// The adapter register a port address names on board b, false when it is
// not one of the three at the base.
bool RegisterAt(const Binding& b, std::uint16_t port, sim::PortReg* reg) {
    const std::uint16_t base = b.config.port_base;
    if (port < base || port > base + 2 || b.refused) return false;
    *reg = static_cast<sim::PortReg>(port - base);
    return true;
}

constexpr std::uint8_t kNothingAnswers = 0xFF;

}  // namespace

sim::Target& SimTarget() { return Get().target; }

void RecreateSimTarget(const BindingConfig& config) {
    g_simBoard.reset();
    g_simBoard = std::make_unique<Binding>(config);
}

std::uint16_t SimPortBase() { return Get().config.port_base; }

std::uint64_t SimPortAccesses() { return Get().accesses; }

}  // namespace simbind

bool ArrangePortAccess(std::uint16_t /*base*/) { return true; }

bool PortAccessNeedsDevice() { return false; }

void PortOut(std::uint16_t port, std::uint8_t value) {
    sim::PortReg reg;
    simbind::Binding& b = simbind::Get();
    if (!simbind::RegisterAt(b, port, &reg)) {
        b.target.RunSystemCycles(sim::Target::kCyclesPerAccess);  // time passes all the same
        return;
    }
    ++b.accesses;
    b.target.PortWrite(reg, value);
}

std::uint8_t PortIn(std::uint16_t port) {
    sim::PortReg reg;
    simbind::Binding& b = simbind::Get();
    if (!simbind::RegisterAt(b, port, &reg)) {
        b.target.RunSystemCycles(sim::Target::kCyclesPerAccess);
        return simbind::kNothingAnswers;
    }
    ++b.accesses;
    return b.target.PortRead(reg);
}

void SleepMs(int ms) {
    if (ms > 0) simbind::SimTarget().AdvanceMs(static_cast<std::uint32_t>(ms));
}

}  // namespace platform
