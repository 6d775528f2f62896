// The two batch primitives of the memory access: eight words read per batch
// (ArmGetData) and up to fourteen written (SetData), each one system-speed
// multiple load or store between debug-speed scans, followed by the poll that
// waits for the core to come back into debug state.
#include <algorithm>
#include <cstdint>
#include <span>

#include "cable/cable.h"
#include "engine/arm_opcodes.h"
#include "engine/memory.h"
#include "engine/memory_words.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/sequence.h"
#include "platform/platform.h"

namespace engine {
namespace {

using arm::kNop;

// The status poll after a restart: pauses of 1 ms between reads.
constexpr int kReturnPollPauses = 4;
// Short status reads in a row before the fast path's first pause.
constexpr int kFastPollReads = 32;

// r0 = the batch address: LDR r0, [pc] takes it from the chain three scans
// later.
constexpr auto kBatchAddress = LoadFromBus(arm::kLdrR0Pc);  // LDR r0, [pc, #0]

// Read batch, debug-speed half: point r0 at the batch and tag the LDM, so
// that RESTART runs it at system speed. It loads r1..rN (N up to 8), only
// the block's own words: a word outside the block (below address 0, past the
// end of a memory) may abort the system-speed load.
constexpr auto kReadLoad = Join(kBatchAddress, std::array<ScanStep, 4>{{
    // clang-format off
    kNopRow,
    {arm::kLdmiaR0, 1, Bus::Listed},  // LDMIA r0, {r1-rN}, run at system speed
    kNopRow,
    kNopRow,
    // clang-format on
}});

// Read batch, back in debug state: the STM drives r1..rN onto the bus in the
// third and following scans after it (captures past rN are not used).
constexpr ScanStep kReadStore[] = {
    // clang-format off
    {arm::kStmiaR0Wb, 0, Bus::Listed},  // STMIA r0!, {r1-rN}
    kNopRow,
    kNopRow,
    {kNop, 0, Bus::Capture},            // r1
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},
    {kNop, 0, Bus::Capture},            // r8
    kNopRow,
    kNopRow,
    // clang-format on
};

// Fast read protocol, batches after the first: r0 already holds the batch
// address, because the previous batch's STM wrote it back (r0 + 4N), so
// only the tagged LDM is scanned.
constexpr ScanStep kReadLoadNext[] = {
    // clang-format off
    {arm::kLdmiaR0, 1, Bus::Listed},    // LDMIA r0, {r1-rN}, run at system speed
    kNopRow,
    kNopRow,
    // clang-format on
};

// Fast read protocol, back in debug state: the STM drives r1..rN onto the
// bus in the third and following scans after it; only those N are
// scanned, and the next batch's LDM follows them at once.
constexpr ScanStep kReadStoreLead[] = {
    // clang-format off
    {arm::kStmiaR0Wb, 0, Bus::Listed},  // STMIA r0!, {r1-rN}: r0 moves on to the next batch
    kNopRow,
    kNopRow,
    // clang-format on
};
constexpr ScanStep kCaptureRow = {kNop, 0, Bus::Capture};

// Write batch, before the data: r0 = address, then an LDM at debug speed
// whose data words the scans after these supply.
constexpr auto kWriteLoad = Join(kBatchAddress, std::array<ScanStep, 3>{{
    // clang-format off
    {arm::kLdmiaR0, 0, Bus::Listed},    // LDMIA r0, {r1-rN}
    kNopRow,
    kNopRow,
    // clang-format on
}});

// Write batch, after the data: a tagged NOP makes the STM that follows it
// the system-speed instruction.
constexpr ScanStep kWriteStore[] = {
    // clang-format off
    kNopRow,
    kNopRow,
    kNopRow,
    {kNop, 1, Bus::Fetch},
    {arm::kStmiaR0, 0, Bus::Listed},    // STMIA r0, {r1-rN}, run at system speed
    // clang-format on
};

// The register list r1..rN of a block transfer.
constexpr std::uint32_t RegisterList(std::int32_t n) { return ((1u << n) - 1u) << 1; }

bool BackInDebug(std::uint32_t status) { return (status & kDbgStHalted) == kDbgStHalted; }

// Restarts the core for the tagged access and waits until it is back in
// debug state with no memory cycle pending: full status reads with 1 ms
// pauses between them. True when it came back.
bool RestartAndPoll() {
    ScanRestart();
    std::uint32_t status = GetICEReg(ARMICE_DEBUG_ST);
    for (int pause = 0; pause < kReturnPollPauses && !BackInDebug(status); ++pause) {
        platform::SleepMs(1);
        status = GetICEReg(ARMICE_DEBUG_ST);
    }
    SelectChain1();
    return BackInDebug(status);
}

// The return poll with short status reads: the debug status register is
// addressed once, then each read shifts only the six chain 2 bits that hold
// DBGACK and nMREQ (35 port accesses, bit-banged). A slow access is polled
// back to back for about a millisecond of port time before any pause.
//
// Inside the fast bracket it is the only poll that can see the core: in
// fast mode the data register carries the adapter's bytes and status bit 7
// its ready bit. The adapter then runs the RESTART and the addressing, the
// data register takes the TAP pins for the captured reads, and the adapter
// takes them again for the next batch's chain selection.
bool RestartAndPollShort() {
    ScanRestart();
    AddressICEReg(ARMICE_DEBUG_ST);
    std::uint32_t status = 0;
    {
        const cable::DataRegisterDrivesPins bitBanged;
        status = PollICEReg(ARMICE_DEBUG_ST);
        for (int read = 1; read < kFastPollReads && !BackInDebug(status); ++read) status = PollICEReg(ARMICE_DEBUG_ST);
        for (int pause = 0; pause < kReturnPollPauses && !BackInDebug(status); ++pause) {
            platform::SleepMs(1);
            status = PollICEReg(ARMICE_DEBUG_ST);
        }
    }
    SelectChain1();
    return BackInDebug(status);
}

// Words in the next read batch. The described protocol's batches are 8
// words (the last one reads only what is asked for); the fast protocol's
// use every register the core has free beside the base r0 (r1..r14; r15
// cannot be loaded without a branch), and end at each multiple of 256
// words, so that progress and break come at the same words as with the
// described protocol.
std::int32_t ReadBatchWords(bool fastReads, std::int32_t i, std::int32_t count) {
    if (!fastReads) return std::min(kReadBatchWords, count - i);
    return std::min({kFastReadBatchWords, count - i, kReadProgressWords - i % kReadProgressWords});
}

}  // namespace

std::int32_t ArmGetData(std::uint32_t address, std::uint8_t* dest, std::int32_t count) {
    if (count < 0) return kBatchRefused;
    const bool fastReads = cable::ReadProtocol() == cable::kReadsFast;
    const cable::LeanClocks lean(fastReads);
    const cable::AdapterRunsScans onAdapter(fastReads);
    const std::uint32_t dropped = cable::FastScansDropped();
    SelectChain1();
    std::int32_t i = 0;
    while (i < count) {
        const std::int32_t n = ReadBatchWords(fastReads, i, count);
        const std::uint32_t list = RegisterList(n);
        if (fastReads && i > 0)
            FeedSequence(kReadLoadNext, {.list = list});
        else
            FeedSequence(kReadLoad, {.list = list, .data = address + 4u * static_cast<std::uint32_t>(i)});
        // A core that did not come back would take the next scans as
        // anything but the STM's, and a scan the adapter dropped lost an
        // instruction: nothing captured could be trusted.
        if (!(fastReads ? RestartAndPollShort() : RestartAndPoll())) return kErrBatch;
        if (cable::FastScansDropped() != dropped) return kErrBatch;
        std::uint32_t words[kFastReadBatchWords];
        if (fastReads) {
            FeedSequence(kReadStoreLead, {.list = list});
            // The STM's scans too: dropped, the captures would be the NOPs'.
            if (cable::FastScansDropped() != dropped) return kErrBatch;
            const cable::DataRegisterDrivesPins bitBanged;  // the captures
            for (std::int32_t k = 0; k < n; ++k) FeedSequence({&kCaptureRow, 1}, {}, words + k);
        } else {
            FeedSequence(kReadStore, {.list = list}, words);
        }
        for (std::int32_t k = 0; k < n; ++k) BusWordToBytes(words[k], dest + 4 * (i + k));
        i += fastReads ? n : kReadBatchWords;
        // A read whose last batch is done has nothing left to stop.
        if (i < count && i % kReadProgressWords == 0 && ReportProgress(i, count)) return kErrBreak;
    }
    ReportProgress(i, count);
    return kOk;
}

std::int32_t SetData(std::uint32_t address, std::int32_t width, std::int32_t n, const std::uint8_t* source) {
    if (width < 0 || n < 1 || n > kWriteBatchWords) return kBatchRefused;
    const std::uint32_t list = RegisterList(n);
    const std::uint32_t dropped = cable::FastScansDropped();
    const bool onAdapter = cable::AdapterHoldsPins();
    // A batch on the adapter finds chain 1 selected: the bracket's opening
    // or the batch before left it so.
    if (!onAdapter) SelectChain1();
    FeedSequence(kWriteLoad, {.list = list, .data = address});
    for (std::int32_t k = 0; k < n; ++k) FeedChain1(BusWordFromBytes(source + k * width), 0);
    FeedSequence(kWriteStore, {.list = list});
    const bool back = onAdapter ? RestartAndPollShort() : RestartAndPoll();
    // A scan the adapter never started lost an instruction or a data word;
    // a store that never finished would be overrun by the next batch.
    if (!back || cable::FastScansDropped() != dropped) return kErrBatch;
    return kOk;
}

}  // namespace engine
