// The two batch primitives of the memory access: eight words read per batch
// (ArmGetData) and up to fourteen written (SetData), each one system-speed
// multiple load or store between debug-speed scans, followed by the poll that
// waits for the core to come back into debug state.
#include <algorithm>
#include <cstdint>
#include <span>

#include "engine/arm_opcodes.h"
#include "engine/memory.h"
#include "engine/memory_words.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "platform/platform.h"

namespace engine {
namespace {

using arm::kNop;

// The status poll after a restart: pauses of 1 ms between reads.
constexpr int kReturnPollPauses = 4;

// What a scan of a batch puts on the data bus.
enum class Slot {
    Word,     // the row's own instruction word
    Listed,   // the row's block transfer with the batch's register list r1..rN
    Operand,  // the value the preceding LDR r0, [pc] loads: the batch address
    Capture,  // a NOP whose capture is the next register the STM drives
};

struct BatchStep {
    std::uint32_t word;
    int breakpt;
    Slot slot;
};

// Read batch, debug-speed half: point r0 at the batch and tag the LDM, so
// that RESTART runs it at system speed. It loads r1..rN (N up to 8), only
// the block's own words: a word outside the block (below address 0, past the
// end of a memory) may abort the system-speed load.
constexpr BatchStep kReadLoad[] = {
    {arm::kLdrR0Pc, 0, Slot::Word},  // LDR r0, [pc, #0]
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {0, 0, Slot::Operand},           // the LDR's data: the batch address
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {arm::kLdmiaR0, 1, Slot::Listed},  // LDMIA r0, {r1-rN}, run at system speed
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
};

// Read batch, back in debug state: the STM drives r1..rN onto the bus in the
// third and following scans after it (captures past rN are not used).
constexpr BatchStep kReadStore[] = {
    {arm::kStmiaR0Wb, 0, Slot::Listed},  // STMIA r0!, {r1-rN}
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Capture},          // r1
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},
    {kNop, 0, Slot::Capture},          // r8
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
};

// Write batch, before the data: r0 = address, then an LDM at debug speed
// whose data words the scans after these supply.
constexpr BatchStep kWriteLoad[] = {
    {arm::kLdrR0Pc, 0, Slot::Word},  // LDR r0, [pc, #0]
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {0, 0, Slot::Operand},           // the LDR's data: the batch address
    {kNop, 0, Slot::Word},
    {arm::kLdmiaR0, 0, Slot::Listed},  // LDMIA r0, {r1-rN}
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
};

// Write batch, after the data: a tagged NOP makes the STM that follows it
// the system-speed instruction.
constexpr BatchStep kWriteStore[] = {
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {kNop, 0, Slot::Word},
    {kNop, 1, Slot::Word},
    {arm::kStmiaR0, 0, Slot::Listed},  // STMIA r0, {r1-rN}, run at system speed
};

// The register list r1..rN of a block transfer.
constexpr std::uint32_t RegisterList(std::int32_t n) { return ((1u << n) - 1u) << 1; }

// Runs the rows; captures go to capture[k] for the k-th Capture row.
// `list` completes the Listed rows.
void RunBatch(std::span<const BatchStep> steps, std::uint32_t operand, std::uint32_t list,
              std::uint32_t* capture, bool fast) {
    int k = 0;
    for (const BatchStep& s : steps) {
        std::uint32_t word = s.word;
        if (s.slot == Slot::Operand) word = operand;
        if (s.slot == Slot::Listed) word |= list;
        const std::uint32_t seen = ScanChain1(word, s.breakpt, fast);
        if (s.slot == Slot::Capture && capture != nullptr) capture[k++] = seen;
    }
}

// Restarts the core for the tagged access and waits (briefly, unexamined)
// until it is back in debug state with no memory cycle pending. The poll is
// an EmbeddedICE access and always takes the slow path.
void RestartAndPoll(bool fast) {
    ScanRestart(fast);
    std::uint32_t status = GetICEReg(ARMICE_DEBUG_ST);
    for (int pause = 0; pause < kReturnPollPauses && (status & kDbgStHalted) != kDbgStHalted;
         ++pause) {
        platform::SleepMs(1);
        status = GetICEReg(ARMICE_DEBUG_ST);
    }
    SelectChain1(fast);
}

}  // namespace

std::int32_t ArmGetData(std::uint32_t address, std::uint8_t* dest, std::int32_t count) {
    if (count < 0) return kBatchRefused;
    SelectChain1(false);
    std::int32_t i = 0;
    while (i < count) {
        const std::int32_t n = std::min(kReadBatchWords, count - i);
        const std::uint32_t list = RegisterList(n);
        RunBatch(kReadLoad, address + 4u * static_cast<std::uint32_t>(i), list, nullptr, false);
        RestartAndPoll(false);
        std::uint32_t words[kReadBatchWords];
        RunBatch(kReadStore, 0, list, words, false);
        for (std::int32_t k = 0; k < n; ++k) BusWordToBytes(words[k], dest + 4 * (i + k));
        i += kReadBatchWords;
        if (i % kReadProgressWords == 0 && ReportProgress(i, count)) return kErrBreak;
    }
    ReportProgress(i, count);
    return kOk;
}

std::int32_t SetData(std::uint32_t address, std::int32_t width, std::int32_t n,
                     const std::uint8_t* source, bool fast) {
    if (width < 0 || n < 1 || n > kWriteBatchWords) return kBatchRefused;
    const std::uint32_t list = RegisterList(n);
    SelectChain1(fast);
    RunBatch(kWriteLoad, address, list, nullptr, fast);
    for (std::int32_t k = 0; k < n; ++k)
        ScanChain1(BusWordFromBytes(source + k * width), 0, fast);
    RunBatch(kWriteStore, 0, list, nullptr, fast);
    RestartAndPoll(fast);
    return kOk;
}

}  // namespace engine
