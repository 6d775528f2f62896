// The io half of the platform seam bound to the simulated target: the
// adapter answers at its port base, time is simulated.
//
// With real time on (the default of a board built from the environment)
// the board runs at its own clock while the host does anything else: before
// each port access it runs the cycles that the real time since the last one
// is worth (beyond the cycle each access is worth anyway), and a ticker
// thread does the same every slice while no access arrives. The board is
// then driven by two threads, the host's (or the worker's) and the
// ticker's, so every access to it takes the board's lock; without real time
// only the host drives it and no lock is taken.
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/sim/board_dump.h"
#include "platform/sim/sim_binding.h"
#include "sim/target/real_time_pace.h"

namespace platform {
namespace simbind {
namespace {

// The ticker's slice of real time; also the most board time one catch-up
// runs (a host that was stopped does not come back to minutes of running).
constexpr int kQuietSliceMs = 10;
// Accesses between two looks at the clock (a look costs about as much as
// an access): the first few accesses after the host was away may come
// before the board has caught up, which is a few microseconds of its time.
constexpr unsigned kAccessesPerLook = 16;
// How long unloading waits for the ticker to finish a slice.
constexpr int kTickerStopWaitMs = 2000;

struct Binding {
    explicit Binding(const BindingConfig& c) : config(c), target(c.target) {}
    BindingConfig config;
    sim::Target target;
    std::uint64_t accesses = 0;
    bool refused = false;        // built otherwise than configured: nothing answers
    std::mutex lock;                   // taken only with real time on
    std::optional<sim::RealTimePace> pace;  // with real time on, under the lock
    unsigned sinceLook = 0;                 // accesses since the last catch-up
    Handle ticker = nullptr;
};

// The board behind the port, process-wide like the port itself; built at
// the first access and destroyed only by PortShutdown or a re-creation: a
// plain pointer, so that no static destructor takes it away from a
// background job or the unload steps at process exit.
Binding* g_simBoard = nullptr;

// The board runs the real time since it last did (under the lock).
void CatchUp(Binding& b) {
    b.sinceLook = 0;
    b.target.RunSystemCycles(b.pace->Take());
    b.pace->Ran();
}

// A port access runs its own cycle; with real time on it is part of the
// real time, not extra to it.
void AccessCycle(Binding& b) {
    if (b.pace) b.pace->Spent(b.target.CyclesPerAccess());
}

// The ticker's slice: the board catches up while no access arrives.
void QuietSlice(void* p) {
    Binding& b = *static_cast<Binding*>(p);
    std::lock_guard<std::mutex> g(b.lock);
    CatchUp(b);
}

// False when the ticker could not be seen to stop (the board must then stay).
bool Destroy(Binding* b) {
    if (b == nullptr) return true;
    if (b->ticker != nullptr && !StopTicker(b->ticker, kTickerStopWaitMs)) return false;
    delete b;
    return true;
}

Binding* Create(const BindingConfig& config) {
    auto* b = new Binding(config);
    if (config.real_time) {
        b->pace.emplace(b->target.CyclesPerMs(), kQuietSliceMs);
        b->ticker = StartTicker(&QuietSlice, b, kQuietSliceMs);
    }
    return b;
}

// A board that cannot be built as configured (an image that does not load,
// a region refused) is not run empty: it says why on stderr and answers
// nothing, so the host's first open fails.
[[gnu::noinline]] void CreateFromEnvironment() {
    g_simBoard = Create(ConfigFromEnvironment());
    const std::string& errors = g_simBoard->target.LoadErrors();
    if (errors.empty()) return;
    std::fprintf(stderr, "arm7jtag-sim: the simulated board cannot be built as configured:\n%s", errors.c_str());
    g_simBoard->refused = true;
}

// Every port access comes here: the board exists after the first.
inline Binding& Get() {
    if (!g_simBoard) [[unlikely]]
        CreateFromEnvironment();
    return *g_simBoard;
}

// The board's lock while the ticker may drive it too.
class BoardAccess {
public:
    explicit BoardAccess(Binding& b) : b_(b), locked_(b.ticker != nullptr) {
        if (locked_) {
            b_.lock.lock();
            if (++b_.sinceLook >= kAccessesPerLook) CatchUp(b_);
        }
    }
    ~BoardAccess() {
        if (locked_) b_.lock.unlock();
    }
    BoardAccess(const BoardAccess&) = delete;
    BoardAccess& operator=(const BoardAccess&) = delete;

private:
    Binding& b_;
    bool locked_;
};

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
    if (!Destroy(g_simBoard)) return;
    g_simBoard = nullptr;
    g_simBoard = Create(config);
}

std::uint16_t SimPortBase() { return Get().config.port_base; }

std::uint64_t SimPortAccesses() { return Get().accesses; }

bool SimRealTime() { return Get().ticker != nullptr; }

}  // namespace simbind

bool ArrangePortAccess(std::uint16_t /*base*/) { return true; }

bool PortAccessNeedsDevice() { return false; }

PortAccessFault LastPortAccessFault(const char** device) {
    *device = "";
    return PortAccessFault::None;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    sim::PortReg reg;
    simbind::Binding& b = simbind::Get();
    simbind::BoardAccess access(b);
    if (!simbind::RegisterAt(b, port, &reg)) {
        simbind::AccessCycle(b);
        b.target.RunSystemCycles(b.target.CyclesPerAccess());  // time passes all the same
        return;
    }
    ++b.accesses;
    simbind::AccessCycle(b);
    b.target.PortWrite(reg, value);
}

std::uint8_t PortIn(std::uint16_t port) {
    sim::PortReg reg;
    simbind::Binding& b = simbind::Get();
    simbind::BoardAccess access(b);
    if (!simbind::RegisterAt(b, port, &reg)) {
        simbind::AccessCycle(b);
        b.target.RunSystemCycles(b.target.CyclesPerAccess());
        return simbind::kNothingAnswers;
    }
    ++b.accesses;
    simbind::AccessCycle(b);
    return b.target.PortRead(reg);
}

void SleepMs(int ms) {
    if (ms <= 0) return;
    simbind::Binding& b = simbind::Get();
    simbind::BoardAccess access(b);
    b.target.AdvanceMs(static_cast<std::uint32_t>(ms));
}

bool PortQuiesce() {
    simbind::Binding* b = simbind::g_simBoard;
    if (b == nullptr || b->ticker == nullptr) return true;
    // Windows ends the runner before a DLL's exit steps, perhaps inside a
    // slice with the board's lock held: then the board is not touched again.
    if (!StopTicker(b->ticker, simbind::kTickerStopWaitMs)) return false;
    b->ticker = nullptr;  // from here only the library drives the board
    return true;
}

void PortShutdown() {
    simbind::Binding* b = simbind::g_simBoard;
    if (b != nullptr && !b->config.dump_path.empty()) simbind::DumpBoard(b->target, b->config.dump_path);
    if (simbind::Destroy(simbind::g_simBoard)) simbind::g_simBoard = nullptr;
}

}  // namespace platform
