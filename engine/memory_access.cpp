// Session-checked block reads and writes: the memory map, the alignment of
// the batches, the fast bracket around accelerated writes, progress and
// break.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "cable/cable.h"
#include "engine/arm_opcodes.h"
#include "engine/halt.h"
#include "engine/memory.h"
#include "engine/memory_abort.h"
#include "engine/memory_map.h"
#include "engine/progress.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"
#include "engine/state.h"
#include "platform/platform.h"

namespace engine {
namespace {

constexpr std::uint8_t kUnreadByte = 0xFF;  // what the host sees where nothing was read
constexpr std::int32_t kPercentDone = 100;

// After a failed batch the core is let go (it runs from address 0) and the
// TAP parked, as system down leaves them: the session says so, so that no
// later register, memory or breakpoint operation reads a parked TAP's all
// ones as a halted core's data. The host recovers by attaching again.
void AbandonTarget() {
    ArmRestart();
    cable::TapReset(false);
    SetSessionState(SESSION_SYSDOWN);
}

// The bus stores whole words only, so the n bytes of a contiguous write that
// share the word at `word` with bytes outside the write (from byte `first`
// of it) are merged into that word as read back and the word is written
// whole. A word that a write-only region keeps from being read is left as
// it is. kOk, or kErrBatch when the read or the write batch failed.
std::int32_t WritePartWord(std::uint32_t word, std::uint32_t first, std::uint32_t n, const std::uint8_t* bytes) {
    const MemMapCut readable = MemMapTest(word, 4, kRegionWriteOnly);
    if (readable.block || readable.start != word || readable.count != 4) return kOk;
    std::uint8_t merged[4];
    if (ArmGetData(word, merged, 1) != kOk) return kErrBatch;
    std::memcpy(merged + first, bytes, n);
    return SetData(word, 4, 1, merged) == kOk ? kOk : kErrBatch;
}

// The whole-word batches of a write, from byte i of [start, start + count):
// up to 14 words each, progress and break every 32 batches. kOk (stopped
// tells whether the break or the sense lines ended it early), or kErrBatch
// at the first batch that failed.
std::int32_t WriteBatches(std::uint32_t start, std::int64_t count, const std::uint8_t* from, std::int32_t width,
                          std::int64_t* i, bool* stopped) {
    while (*i < count) {
        const std::int64_t left = count - *i;
        std::int64_t words = std::min<std::int64_t>(left / 4, kWriteBatchWords);
        // The last source word of the batch must end inside the buffer.
        if (width > 4 && left >= 4) words = std::min<std::int64_t>(words, (left - 4) / width + 1);
        if (words == 0) break;  // a trailing part word is left to the end
        if (SetData(start + static_cast<std::uint32_t>(*i), width, static_cast<std::int32_t>(words), from + *i) != kOk)
            return kErrBatch;
        if (*i % kWriteProgressBytes == 0 &&
            ReportProgress(static_cast<std::int32_t>(*i), static_cast<std::int32_t>(count))) {
            *stopped = true;
            break;
        }
        *i += static_cast<std::int64_t>(kWriteBatchWords) * width;
    }
    return kOk;
}

}  // namespace

bool ReportProgress(std::int32_t done, std::int32_t total) {
    std::int32_t percent = kPercentDone;
    if (total > 0) {
        const std::int64_t p = static_cast<std::int64_t>(done) * kPercentDone / total;
        percent = static_cast<std::int32_t>(std::clamp<std::int64_t>(p, 0, kPercentDone));
    }
    PublishProgress(percent);
    if (BreakRequested()) return true;
    // Sense lines other than both present (and other than never read) mean
    // the cable or the target's power went away.
    return cable::CableLinesFaulty();
}

std::int32_t ReadMemory(std::uint32_t address, std::int32_t length, std::uint8_t* dest) {
    if (!IsHalted()) return kErrState;
    if (dest == nullptr && length > 0) return kErrParam;
    if (length < 0) return ((length + 3) / 4) * 4 < 0 ? kErrNoScratch : kOk;

    const MemMapCut cut = MemMapTest(address, length, kRegionWriteOnly);
    if (cut.block) {
        if (length > 0) std::memset(dest, kUnreadByte, static_cast<std::size_t>(length));
        return kReadWriteOnly;
    }
    // The batches read whole aligned words; the scratch holds exactly the
    // words that cover the part to read.
    const std::uint32_t offsetInWord = cut.start & arm::kWordOffsetMask;
    const std::uint32_t first = cut.start - offsetInWord;
    const std::int64_t words = cut.count > 0 ? (static_cast<std::int64_t>(offsetInWord) + cut.count + 3) / 4 : 0;
    const std::size_t scratchBytes = static_cast<std::size_t>(words) * 4;
    std::uint8_t* scratch = new (std::nothrow) std::uint8_t[scratchBytes > 0 ? scratchBytes : 1];
    if (scratch == nullptr) return kErrNoScratch;
    std::memset(scratch, kUnreadByte, scratchBytes);

    std::int32_t r = kOk;
    if (words > 0) {
        AbortGuardArm();
        r = ArmGetData(first, scratch, static_cast<std::int32_t>(words));
    } else {
        ReportProgress(0, 0);
    }
    if (r != kOk && r != kErrBreak) {
        delete[] scratch;
        AbandonTarget();
        return kErrBatch;
    }
    // A read the sense lines stopped has not read what was asked for; one
    // the host stopped delivers what it read.
    const bool cableStop = r == kErrBreak && !BreakRequested() && cable::CableLinesFaulty();
    // Words from memory that is not there are no data: the core is put back
    // as the program left it, the read fails and the destination is not
    // written.
    if (cableStop || (words > 0 && AbortTakenAndUndone())) {
        delete[] scratch;
        return kErrBatch;
    }
    // A stopped read delivers what it read; the rest stays 0xFF.
    if (length > 0) std::memset(dest, kUnreadByte, static_cast<std::size_t>(length));
    if (cut.count > 0)
        std::memcpy(dest + (cut.start - address), scratch + offsetInWord, static_cast<std::size_t>(cut.count));
    delete[] scratch;
    return kOk;
}

std::int32_t WriteMemory(std::uint32_t address, std::int32_t length, const std::uint8_t* source, std::int32_t width,
                         bool fast) {
    if (!IsHalted()) return kErrState;
    // A zero stride would never advance; a negative one has no meaning.
    if (width <= 0) return kErrParam;
    if (source == nullptr && length > 0) return kErrParam;

    const MemMapCut cut = MemMapTest(address, length, kRegionReadOnly);
    if (cut.block) return kErrReadOnly;
    // A negative length asks for nothing. Only the map's verdict, worked out
    // with the wrapped end address, counts: a cut of such an access can come
    // out positive, and would read the host's source past its end.
    if (length < 0) {
        ReportProgress(0, length);
        return kOk;
    }

    // The batches store whole aligned words: a part word at the head is
    // left to the end.
    const std::uint32_t head = (4u - (cut.start & arm::kWordOffsetMask)) & arm::kWordOffsetMask;
    const std::uint32_t start = cut.start + head;
    const std::int64_t count = static_cast<std::int64_t>(cut.count) - head;
    const std::uint8_t* from = source + (start - address);

    if (cut.count > 0) AbortGuardArm();
    std::int64_t i = 0;
    bool stopped = false;
    bool bracketed = false;
    {
        cable::FastBracket bracket(fast);
        bracketed = bracket.Open();
        if (bracketed) SelectChain1();  // every fast batch finds chain 1 selected
        if (WriteBatches(start, count, from, width, &i, &stopped) != kOk) {
            // The core is released and the TAP parked by bit-banged scans.
            bracket.Abandon();
            AbandonTarget();
            return kErrBatch;
        }
    }
    if (bracketed) {
        // The debug sequences run in ARM state, so this stop always sees
        // ARM: the state the program was stopped in is kept for its resume.
        const bool haltedInArm = g_haltedInArm != 0;
        ArmEnterDebug();  // after the TAP reset: INTDIS and the watchpoints again
        SetHaltedInArm(haltedInArm);
    }

    // The part words at either end of a contiguous copy, on the slow path.
    if (!stopped && width == 4 && cut.count > 0) {
        const std::uint32_t first = cut.start & arm::kWordOffsetMask;
        const std::uint32_t headBytes = std::min<std::uint32_t>(head, static_cast<std::uint32_t>(cut.count));
        std::int32_t part = kOk;
        if (headBytes > 0) part = WritePartWord(cut.start - first, first, headBytes, source + (cut.start - address));
        if (part == kOk && count > 0 && count % 4 != 0) {
            const std::uint32_t tailWord = start + static_cast<std::uint32_t>(count - count % 4);
            part = WritePartWord(tailWord, 0, static_cast<std::uint32_t>(count % 4), source + (tailWord - address));
        }
        if (part != kOk) {
            AbandonTarget();  // as after a failed whole-word batch
            return kErrBatch;
        }
    }
    // A store to memory that is not there wrote nothing there: the core is
    // put back as the program left it and the write fails.
    const bool aborted = cut.count > 0 && AbortTakenAndUndone();
    // A finished write shows 100; a stopped one the share it reached.
    ReportProgress(stopped ? static_cast<std::int32_t>(i) : length, length);
    if (aborted) return kErrBatch;
    return stopped ? kErrBreak : kOk;
}

}  // namespace engine
