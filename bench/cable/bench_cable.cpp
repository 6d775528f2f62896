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

#include "cable/cable.h"
#include "null_port.h"
#include "platform/platform.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kAnswerProbe = cable::kProbeByte;       // the data register echoes the probe
constexpr std::uint8_t kAnswerReady = cable::kStatusAdapterReady;  // fast scans find the adapter ready

// Bit-bang cost: three accesses per shifted bit, four for the last bit and
// for every TMS move.
int SlowModel(int bits, int movesIn, int movesOut) { return 4 * movesIn + 3 * (bits - 1) + 4 + 4 * movesOut; }
// Fast cost with cached registers: data and code per byte, one ready read,
// the go code.
int FastModel(int bits) { return 2 * ((bits + 7) / 8) + 1 + 1; }

struct Operation {
    const char* name;
    std::function<void()> run;
    int model;
    std::function<void()> prepare = [] {};  // run before counting, not counted
};

std::uint32_t g_words[2] = {0x1234'5678, 0x1};

double NsPer(Clock::duration d, std::uint64_t n) {
    return std::chrono::duration<double, std::nano>(d).count() / static_cast<double>(n);
}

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
        op.prepare();
        std::vector<nullport::Call> calls;
        nullport::g_capture = &calls;
        op.run();
        nullport::g_capture = nullptr;
        op.run();  // warm

        const std::uint64_t before = nullport::g_accesses;
        const auto start = Clock::now();
        for (int r = 0; r < kRepeats; ++r) op.run();
        const auto lib = Clock::now() - start;
        const std::uint64_t n = nullport::g_accesses - before;
        const auto bare = Replay(calls, kRepeats);
        std::printf("%-28s %12.2f %12.2f %8.2f\n", op.name, NsPer(lib, n), NsPer(bare, n),
                    NsPer(lib, n) / NsPer(bare, n));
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
        cable::g_ioDelay = row.delay;
        const auto start = Clock::now();
        for (int i = 0; i < row.accesses; ++i) cable::LptOut(cable::g_lptData[0], 0);
        const double perAccess = NsPer(Clock::now() - start, static_cast<std::uint64_t>(row.accesses));
        if (row.delay == 0) base = perAccess;
        if (row.delay == 0)
            std::printf("%-10d %14.2f %16s\n", row.delay, perAccess, "-");
        else
            std::printf("%-10d %14.2f %16.4f\n", row.delay, perAccess, (perAccess - base) / row.delay);
    }
    cable::g_ioDelay = 0;
    std::printf("(ns/iteration must stay about the same: the wait grows linearly)\n");
}

}  // namespace

int main() {
    // The probe of the open reads back its byte; afterwards every status read
    // shows the adapter ready (and TDO 0).
    cable::CableResetForTest(true);
    nullport::g_answer = kAnswerProbe;
    if (cable::LptOpen(0) != 0) {
        std::printf("open failed\n");
        return 1;
    }
    nullport::g_answer = kAnswerReady;

    std::vector<Operation> ops = {
        {"slow IR 4 to idle", [] { cable::ScanIR(4, 0xC, true, false); }, SlowModel(4, 4, 2)},
        {"slow DR 6 to idle", [] { cable::ScanDR(6, g_words, g_words, true, false); }, SlowModel(6, 3, 2)},
        {"slow DR 32 to idle", [] { cable::ScanDR(32, g_words, g_words, true, false); }, SlowModel(32, 3, 2)},
        {"slow DR 33 to idle", [] { cable::ScanDR(33, g_words, g_words, true, false); }, SlowModel(33, 3, 2)},
        {"slow DR 33 to update", [] { cable::ScanDR(33, g_words, g_words, false, false); }, SlowModel(33, 3, 1)},
        {"slow DR 38 to idle", [] { cable::ScanDR(38, g_words, g_words, true, false); }, SlowModel(38, 3, 2)},
        {"TAP reset to idle", [] { cable::TapReset(true); }, 9 * 4},
        {"TAP reset parked", [] { cable::TapReset(false); }, 8 * 4},
    };
    // A fast scan after an adapter reset also writes the end state (data,
    // separator, code) and the length (data, code); later ones of the same
    // shape find them cached.
    const auto scan33 = [] { cable::ScanDR(33, g_words, nullptr, true, true); };
    const auto scan38 = [] { cable::ScanDR(38, g_words, nullptr, true, true); };
    ops.push_back({"fast DR 33, fresh caches", scan33, FastModel(33) + 3 + 2, [] { cable::AdapterReset(); }});
    ops.push_back({"fast DR 33, cached", scan33, FastModel(33), scan33});
    ops.push_back({"fast DR 38, cached", scan38, FastModel(38), scan38});
    ops.push_back({"fast IR 4, cached", [] { cable::ScanIR(4, 0xC, true, true); }, FastModel(4),
                   [] { cable::ScanIR(4, 0xC, true, true); }});

    std::printf("Port accesses per operation (null port)\n\n");
    AccessTable(ops);
    std::vector<Operation> timed;
    for (const Operation& op : ops)
        if (std::string(op.name).find("fresh") == std::string::npos) timed.push_back(op);
    CostTable(timed);
    BusyWaitTable();
    return 0;
}
