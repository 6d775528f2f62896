// Port accesses per KiB for a block read, a slow write, a fast write, an
// image download and a download with the tools' read-back (and with the
// library's own), measured on the simulated target and set beside the cost
// model of the scans each batch is made of; and the transfer time that
// gives at 1 microsecond per port access.
//
// The per-KiB figure is the difference between two transfer lengths, so the
// fixed cost of a transfer (chain selection, the fast bracket, the new stop
// after it) drops out and only the batches remain.
//
// Two models: the least a batch can cost (every status poll passes at its
// first read, every fast scan finds the adapter ready at once), and the same
// with the wait the fast path really has on this adapter, named below. The
// time column adds the pauses (1 ms each) to 1 us per access. Then the
// model's phases per KiB.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "engine/registers.h"
#include "engine/transfer.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/library_reset.h"

namespace {

// ---- the cost model, in port accesses ----------------------------------------------
// A slow TCK cycle is three port accesses (data low, status read, data
// high), four when TCK ends low (every TMS move and the last shifted bit).
constexpr long kMove = 4;
constexpr long kBit = 3;
constexpr long kLastBit = 4;
constexpr long ShiftBits(long n) { return kBit * (n - 1) + kLastBit; }
// Data scan: three moves in, the bits, Update-DR (+ Run-Test/Idle).
constexpr long SlowDr(long n, bool idle) { return 3 * kMove + ShiftBits(n) + kMove + (idle ? kMove : 0); }
// Instruction scan: four moves in, the bits, Update-IR (+ Run-Test/Idle).
constexpr long SlowIr(long n, bool idle) { return 4 * kMove + ShiftBits(n) + kMove + (idle ? kMove : 0); }

constexpr long kSlowChain1 = SlowDr(33, true);                      // 120
constexpr long kSlowSelect = SlowIr(4, false) + SlowDr(4, false);   // SCAN_N, chain number
constexpr long kSlowSelectChain1 = kSlowSelect + SlowIr(4, false);  // + INTEST
constexpr long kSlowRestart = SlowIr(4, true);
constexpr long kIceRead = kSlowSelect + SlowIr(4, false) + SlowDr(6, false) + SlowDr(32, false);

// A fast scan with the adapter's registers as cached: two accesses (data,
// code) per byte, one status read, the go code.
constexpr long FastScan(long bits) { return 2 * ((bits + 7) / 8) + 2; }
constexpr long kFastRegWrite = 2;  // data and code of a length or end-state register

// Read batch: 9 + 13 chain 1 scans, RESTART, one status read, chain 1 again.
constexpr long kReadBatch = 22 * kSlowChain1 + kSlowRestart + kIceRead + kSlowSelectChain1;
constexpr long kReadBatchBytes = 32;

// Write batch of 14 words: chain 1 selected before and after, 8 + 14 + 5
// chain 1 scans, RESTART, one status read.
constexpr long kSlowWriteBatch = 2 * kSlowSelectChain1 + 27 * kSlowChain1 + kSlowRestart + kIceRead;

// The same batch in the fast bracket. The adapter runs the 27 chain 1
// scans and the RESTART, then SCAN_N, chain 2, INTEST and the 6-bit
// address of the debug status register; the data lines go low and slow
// mode (2 accesses) hands the pins to the data register for one short
// status read (a 6-bit data scan from Update-DR), fast mode again (1), and
// the adapter selects chain 1 for the next batch. Register writes: the end
// state to Run-Test/Idle for chain 1 and back to Update for SCAN_N; the
// data-scan length 4 -> 33 -> 4 -> 6 -> 4.
constexpr long kFastChain1Scans = 27 * FastScan(33);
constexpr long kFastRestart = FastScan(4);
constexpr long kFastAddressStatus = 4 * FastScan(4);  // SCAN_N, 2, INTEST, address (6 bits)
constexpr long kModeSwitches = 3;                     // data 0 and code 15; code 7
constexpr long kShortStatusRead = SlowDr(6, false);
constexpr long kFastSelectChain1 = 3 * FastScan(4);
constexpr long kFastRegWrites = 6 * kFastRegWrite;
constexpr long kFastWriteBatch = kFastChain1Scans + kFastRestart + kFastAddressStatus + kModeSwitches +
                                 kShortStatusRead + kFastSelectChain1 + kFastRegWrites;
constexpr long kWriteBatchBytes = 56;

// The one wait the adapter really has here: the RESTART follows a 33-bit
// scan at once and waits, status read by status read, until the adapter
// has shifted that scan's five bytes.
constexpr long kRestartReadyReads = 2;
constexpr long kFastWriteBatchSeen = kFastWriteBatch + kRestartReadyReads;

// The fast read protocol. Its bit-banged clocks read TDO only where the
// bit is kept: a clock that discards it is two or three port writes.
constexpr long kLeanMove = 3;
constexpr long LeanShift(long n, bool captured) { return captured ? ShiftBits(n) : 2 * (n - 1) + 3; }
constexpr long LeanDr(long n, bool idle, bool captured) {
    return 3 * kLeanMove + LeanShift(n, captured) + kLeanMove + (idle ? kLeanMove : 0);
}
constexpr long LeanIr(long n, bool idle) {
    return 4 * kLeanMove + LeanShift(n, false) + kLeanMove + (idle ? kLeanMove : 0);
}
constexpr long kLeanFeed = LeanDr(33, true, false);    // an uncaptured chain 1 scan
constexpr long kLeanCapture = LeanDr(33, true, true);  // a captured one
constexpr long kLeanSelect = LeanIr(4, false) + LeanDr(4, false, false);
constexpr long kLeanSelectChain1 = kLeanSelect + LeanIr(4, false);
// The short poll: SCAN_N, chain 2, INTEST, the status address, one 6-bit read.
constexpr long kLeanPoll = kLeanSelect + LeanIr(4, false) + LeanDr(6, false, false) + LeanDr(6, false, true);
// A batch after the first of n words. On the adapter (all fast scans with
// the registers as cached): the tagged LDM and two NOPs (r0 is already the
// batch address, written back by the STM before), RESTART (and its two
// ready reads after a 33-bit scan), SCAN_N, chain 2, INTEST and the status
// address (end state to Update, lengths 33 -> 4 -> 6); the pins to the data
// register for the one short status read, and back; chain 1 (length 6 ->
// 4); the STM and two NOPs (end state to Run-Test/Idle, length 4 -> 33);
// the pins to the data register for the n lean captures, and back.
constexpr long kHandOver = 2;  // data lines low, code 15
constexpr long kTakeBack = 1;  // code 7
constexpr long FastReadBatch(long n) {
    return 3 * FastScan(33) + FastScan(4) + kRestartReadyReads + (4 * FastScan(4) + 3 * kFastRegWrite) + kHandOver +
           LeanDr(6, false, true) + kTakeBack + (3 * FastScan(4) + kFastRegWrite) +
           (3 * FastScan(33) + 2 * kFastRegWrite) + kHandOver + n * kLeanCapture + kTakeBack;
}
// A KiB is 256 words: 18 batches of 14 and one of 4, so that the batches
// end at every multiple of 256 words.
constexpr long kFastReadPerKiB = 18 * FastReadBatch(14) + FastReadBatch(4);
// The same protocol where no adapter runs scans (the port alone): every
// scan bit-banged with lean clocks.
constexpr long LeanReadBatch(long n) {
    return 3 * kLeanFeed + LeanIr(4, true) + kLeanPoll + kLeanSelectChain1 + 3 * kLeanFeed + n * kLeanCapture;
}
constexpr long kLeanReadPerKiB = 18 * LeanReadBatch(14) + LeanReadBatch(4);

// One phase of a batch's cost model, in port accesses per batch.
struct Phase {
    const char* name;
    long read;
    long fastWrite;
};
// The read batch's chain selection after its poll is SCAN_N and chain 1
// (kSlowSelect) plus the INTEST scan; the write's, all three fast scans.
constexpr Phase kPhases[] = {
    {"chain selects (SCAN_N, chain number)", kSlowSelect, 2 * FastScan(4)},
    {"instruction scans (INTEST, RESTART)", SlowIr(4, false) + kSlowRestart, FastScan(4) + kFastRestart},
    {"data scans (chain 1)", 22 * kSlowChain1, kFastChain1Scans},
    {"return poll (chain 2, status reads, mode switches)", kIceRead,
     kFastAddressStatus + kModeSwitches + kShortStatusRead},
    {"adapter registers and ready waits", 0, kFastRegWrites + kRestartReadyReads},
};

sim::Target& Board() { return platform::simbind::SimTarget(); }

bool StartSession() {
    testsupport::ResetEngineAndCableForTest();
    platform::simbind::BindingConfig binding;
    binding.target.ram_size = 4u << 20;
    platform::simbind::RecreateSimTarget(binding);
    if (engine::OpenSession(cable::kInterfaceLpt, 0, 0) != 0) return false;
    return engine::TargetAttach() == 0;
}

struct Cost {
    long accesses = 0;
    double sleepMs = 0;  // simulated time spent in pauses
};

// Port accesses and pauses of one transfer of `length` bytes on a fresh
// session. The simulated clock runs kCyclesPerAccess per access and
// kCyclesPerMs per millisecond of pause, so the pauses are what is left.
Cost Measure(const std::function<std::int32_t(std::int32_t)>& transfer, std::int32_t length, bool* ok) {
    if (!StartSession()) {
        *ok = false;
        return {};
    }
    const std::uint64_t accesses = platform::simbind::SimPortAccesses();
    const std::uint64_t cycles = Board().SystemCycles();
    if (transfer(length) != 0) *ok = false;
    Cost c;
    c.accesses = static_cast<long>(platform::simbind::SimPortAccesses() - accesses);
    const double portCycles = static_cast<double>(c.accesses) * sim::Target::kCyclesPerAccess;
    c.sleepMs = (static_cast<double>(Board().SystemCycles() - cycles) - portCycles) / sim::Target::kCyclesPerMs;
    return c;
}

}  // namespace

int main() {
    // Both lengths and their difference are whole batches of either kind.
    constexpr std::int32_t kShort = 7 * 1024;
    constexpr std::int32_t kLong = 4 * kShort;
    const double kibs = (kLong - kShort) / 1024.0;
    std::vector<std::uint8_t> buffer(kLong, 0xA5);
    std::vector<std::uint8_t> back(kLong);

    struct Row {
        const char* name;
        std::function<std::int32_t(std::int32_t)> transfer;
        double modelPerKiB;
        double seenModelPerKiB;
    };
    const std::uint32_t at = 0x10000;
    const Row rows[] = {
        {"read", [&](std::int32_t n) { return engine::TargetReadMem(at, buffer.data(), n); },
         kReadBatch * (1024.0 / kReadBatchBytes), kReadBatch * (1024.0 / kReadBatchBytes)},
        {"read (fast)",
         [&](std::int32_t n) {
             cable::SetReadProtocol(cable::kReadsFast);
             return engine::TargetReadMem(at, buffer.data(), n);
         },
         static_cast<double>(kFastReadPerKiB), static_cast<double>(kFastReadPerKiB)},
        {"write (slow)", [&](std::int32_t n) { return engine::WriteMemory(at, n, buffer.data(), 4, false); },
         kSlowWriteBatch * (1024.0 / kWriteBatchBytes), kSlowWriteBatch * (1024.0 / kWriteBatchBytes)},
        {"write (fast)", [&](std::int32_t n) { return engine::TargetWriteMem(at, buffer.data(), n, 4, 0); },
         kFastWriteBatch * (1024.0 / kWriteBatchBytes), kFastWriteBatchSeen * (1024.0 / kWriteBatchBytes)},
        {"download", [&](std::int32_t n) { return engine::TargetDownload(at, at, buffer.data(), n, 0); },
         kFastWriteBatch * (1024.0 / kWriteBatchBytes), kFastWriteBatchSeen * (1024.0 / kWriteBatchBytes)},
        // The tools' default: the download, then the whole image read back
        // with the fast read protocol and compared on the host.
        {"dl+verify",
         [&](std::int32_t n) {
             std::int32_t r = engine::TargetDownload(at, at, buffer.data(), n, 0);
             cable::SetReadProtocol(cable::kReadsFast);
             if (r == 0) r = engine::TargetReadMem(at, back.data(), n);
             return r != 0 ? r : std::memcmp(back.data(), buffer.data(), static_cast<std::size_t>(n));
         },
         kFastWriteBatch * (1024.0 / kWriteBatchBytes) + kFastReadPerKiB,
         kFastWriteBatchSeen * (1024.0 / kWriteBatchBytes) + kFastReadPerKiB},
        // The library's own verify flag (what the tools' --verify asked for
        // before): its read-back on the described read protocol.
        {"dl+lib verify", [&](std::int32_t n) { return engine::TargetDownload(at, at, buffer.data(), n, 1); },
         kFastWriteBatch * (1024.0 / kWriteBatchBytes) + kReadBatch * (1024.0 / kReadBatchBytes),
         kFastWriteBatchSeen * (1024.0 / kWriteBatchBytes) + kReadBatch * (1024.0 / kReadBatchBytes)},
    };

    std::printf("memory transfers on the simulated target (per KiB, from %d and %d byte transfers)\n", kShort, kLong);
    std::printf("%-13s %12s %12s %6s %12s %6s %9s %9s %8s\n", "transfer", "accesses", "least", "ratio", "with waits",
                "ratio", "pause ms", "ms @1us", "KiB/s");
    for (const Row& row : rows) {
        bool ok = true;
        const Cost small = Measure(row.transfer, kShort, &ok);
        const Cost large = Measure(row.transfer, kLong, &ok);
        const double perKiB = (large.accesses - small.accesses) / kibs;
        const double pausePerKiB = (large.sleepMs - small.sleepMs) / kibs;
        const double msPerKiB = perKiB / 1000.0 + pausePerKiB;
        std::printf("%-13s %12.1f %12.1f %6.2f %12.1f %6.2f %9.2f %9.2f %8.2f%s\n", row.name, perKiB, row.modelPerKiB,
                    perKiB / row.modelPerKiB, row.seenModelPerKiB, perKiB / row.seenModelPerKiB, pausePerKiB, msPerKiB,
                    1000.0 / msPerKiB, ok ? "" : "  (transfer failed)");
    }
    std::printf("(per KiB; 'least': every poll passes at once; 'with waits': with the adapter's ready waits)\n");
    std::printf("fast read protocol where no adapter runs scans (model): %.1f accesses/KiB\n",
                static_cast<double>(kLeanReadPerKiB));

    // What a transfer costs besides its batches: two 4-byte reads right
    // after the attach. The first also takes the abort mode's registers
    // that a data abort would overwrite (once per stop); both check the
    // CPSR for an abort afterwards.
    // The program stopped in supervisor mode (reaching r13_abt, r14_abt and
    // SPSR_abt takes mode switches) and in abort mode (only the SPSR).
    std::printf("\n");
    for (const std::uint32_t mode : {0xD3u, 0xD7u}) {
        bool ok = StartSession() && engine::TargetWriteReg(0, engine::kRegCpsr, mode) == 0;
        std::uint8_t word[4];
        const std::uint64_t a0 = platform::simbind::SimPortAccesses();
        ok = ok && engine::TargetReadMem(at, word, 4) == 0;
        const std::uint64_t a1 = platform::simbind::SimPortAccesses();
        ok = ok && engine::TargetReadMem(at, word, 4) == 0;
        const std::uint64_t a2 = platform::simbind::SimPortAccesses();
        std::printf(
            "4-byte read, CPSR 0x%X: %llu accesses the first after a stop, %llu the next "
            "(one read batch with its chain selection: %ld)%s\n",
            mode, static_cast<unsigned long long>(a1 - a0), static_cast<unsigned long long>(a2 - a1),
            kReadBatch + kSlowSelectChain1, ok ? "" : "  (transfer failed)");
    }

    std::printf("\ncost model by phase, accesses per KiB\n%-52s %10s %12s\n", "phase", "read", "fast write");
    long readSum = 0, writeSum = 0;
    for (const Phase& p : kPhases) {
        std::printf("%-52s %10.1f %12.1f\n", p.name, p.read * (1024.0 / kReadBatchBytes),
                    p.fastWrite * (1024.0 / kWriteBatchBytes));
        readSum += p.read;
        writeSum += p.fastWrite;
    }
    std::printf("%-52s %10.1f %12.1f\n", "total", readSum * (1024.0 / kReadBatchBytes),
                writeSum * (1024.0 / kWriteBatchBytes));
    return readSum == kReadBatch && writeSum == kFastWriteBatchSeen ? 0 : 1;
}
