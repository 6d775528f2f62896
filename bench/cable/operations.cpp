#include "operations.h"

#include <cstdint>

#include "cable/cable.h"

namespace cablebench {

namespace {

// Bit-bang cost: three accesses per shifted bit, four for the last bit and
// for every TMS move.
int SlowModel(int bits, int movesIn, int movesOut) { return 4 * movesIn + 3 * (bits - 1) + 4 + 4 * movesOut; }
// Fast cost with cached registers: data and code per byte, one ready read,
// the go code.
int FastModel(int bits) { return 2 * ((bits + 7) / 8) + 1 + 1; }

std::uint32_t g_words[2] = {0x1234'5678, 0x1};

}  // namespace

std::vector<Operation> CableOperations() {
    std::vector<Operation> ops = {
        {"slow IR 4 to idle", [] { cable::BitBangPath().ScanIR(4, 0xC, true); }, SlowModel(4, 4, 2)},
        {"slow DR 6 to idle", [] { cable::BitBangPath().ScanDR(6, g_words, g_words, true); }, SlowModel(6, 3, 2)},
        {"slow DR 32 to idle", [] { cable::BitBangPath().ScanDR(32, g_words, g_words, true); }, SlowModel(32, 3, 2)},
        {"slow DR 33 to idle", [] { cable::BitBangPath().ScanDR(33, g_words, g_words, true); }, SlowModel(33, 3, 2)},
        {"slow DR 33 to update", [] { cable::BitBangPath().ScanDR(33, g_words, g_words, false); }, SlowModel(33, 3, 1)},
        {"slow DR 38 to idle", [] { cable::BitBangPath().ScanDR(38, g_words, g_words, true); }, SlowModel(38, 3, 2)},
        {"TAP reset to idle", [] { cable::TapReset(true); }, 9 * 4},
        {"TAP reset parked", [] { cable::TapReset(false); }, 8 * 4},
    };
    // A fast scan after an adapter reset also writes the end state (data,
    // separator, code) and the length (data, code); later ones of the same
    // shape find them cached.
    const auto scan33 = [] { cable::AdapterPath().ScanDR(33, g_words, nullptr, true); };
    const auto scan38 = [] { cable::AdapterPath().ScanDR(38, g_words, nullptr, true); };
    ops.push_back({"fast DR 33, fresh caches", scan33, FastModel(33) + 3 + 2, [] { cable::AdapterReset(); }});
    ops.push_back({"fast DR 33, cached", scan33, FastModel(33), scan33});
    ops.push_back({"fast DR 38, cached", scan38, FastModel(38), scan38});
    ops.push_back({"fast IR 4, cached", [] { cable::AdapterPath().ScanIR(4, 0xC, true); }, FastModel(4),
                   [] { cable::AdapterPath().ScanIR(4, 0xC, true); }});
    return ops;
}

}  // namespace cablebench
