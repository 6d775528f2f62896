// What the cable layer costs: port accesses per operation beside the cost
// model of the bit-bang cable and the adapter, the layer's own time per
// port access against a bare loop making the same calls, and the busy wait
// at several delays (it must grow linearly: it is the cable's clock divider).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cable/state.h"
#include "null_port.h"
#include "operations.h"
#include "platform/platform.h"

namespace {

using cablebench::CableOperations;
using cablebench::Clock;
using cablebench::NsPer;
using cablebench::Operation;

constexpr std::uint8_t kAnswerProbe = cable::kProbeByte;           // the data register echoes the probe
constexpr std::uint8_t kAnswerReady = cable::kStatusAdapterReady;  // fast scans find the adapter ready

std::uint64_t Count(const Operation& op) {
    op.prepare();
    const std::uint64_t before = nullport::g_accesses;
    op.run();
    return nullport::g_accesses - before;
}

// The same port calls without the layer: replay what one run made.
Clock::duration Replay(const std::vector<nullport::Call>& calls, int repeats) {
    volatile std::uint8_t sink = 0;
    const auto start = Clock::now();
    for (int r = 0; r < repeats; ++r)
        for (const nullport::Call& c : calls) {
            if (c.out)
                platform::PortOut(c.port, c.value);
            else
                sink = platform::PortIn(c.port);
        }
    (void)sink;
    return Clock::now() - start;
}

void AccessTable(const std::vector<Operation>& ops) {
    std::printf("%-28s %10s %8s\n", "operation", "accesses", "model");
    for (const Operation& op : ops)
        std::printf("%-28s %10llu %8d\n", op.name, static_cast<unsigned long long>(Count(op)), op.model);
}

void CostTable(const std::vector<Operation>& ops) {
    constexpr int kRepeats = 200000;
    std::printf("\n%-28s %12s %12s %8s\n", "operation", "ns/acc lib", "ns/acc bare", "ratio");
    for (const Operation& op : ops) {
        const cablebench::AccessCost c =
            cablebench::CostAgainstBare(op, kRepeats, nullport::g_capture, nullport::g_accesses, Replay);
        std::printf("%-28s %12.2f %12.2f %8.2f\n", op.name, c.layerNs, c.bareNs, c.layerNs / c.bareNs);
    }
    std::printf("(goal: ratio <= 2)\n");
}

void BusyWaitTable() {
    struct Row {
        int delay;
        int accesses;
    };
    const Row rows[] = {{0, 2'000'000}, {10'000, 4'000}, {100'000, 400}};
    std::printf("\n%-10s %14s %16s\n", "delay", "ns/access", "ns/iteration");
    double base = 0;
    for (const Row& row : rows) {
        cable::SetIoDelay(row.delay);
        const std::int32_t lpt1 = cable::LptDataAddress(0);
        const auto start = Clock::now();
        for (int i = 0; i < row.accesses; ++i) cable::LptOut(lpt1, 0);
        const double perAccess = NsPer(Clock::now() - start, static_cast<std::uint64_t>(row.accesses));
        if (row.delay == 0) base = perAccess;
        if (row.delay == 0)
            std::printf("%-10d %14.2f %16s\n", row.delay, perAccess, "-");
        else
            std::printf("%-10d %14.2f %16.4f\n", row.delay, perAccess, (perAccess - base) / row.delay);
    }
    cable::SetIoDelay(cable::kNoIoDelay);
    std::printf("(ns/iteration must stay about the same: the wait grows linearly)\n");
}

}  // namespace

int main() {
    // The probe of the open reads back its byte; afterwards every status read
    // shows the adapter ready (and TDO 0).
    cable::CableResetForTest(true);
    nullport::g_answer = kAnswerProbe;
    if (cable::LptOpen(0) != cable::OpenResult::kCableOk) {
        std::printf("open failed\n");
        return 1;
    }
    nullport::g_answer = kAnswerReady;

    const std::vector<Operation> ops = CableOperations();

    std::printf("Port accesses per operation (null port)\n\n");
    AccessTable(ops);
    std::vector<Operation> timed;
    for (const Operation& op : ops)
        if (std::string(op.name).find("fresh") == std::string::npos) timed.push_back(op);
    CostTable(timed);
    BusyWaitTable();
    return 0;
}
