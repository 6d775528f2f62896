#include "engine/breakpoints.h"
#include "engine/state.h"

#include <cstring>

#include "base/byte_order.h"
#include "engine/arm_opcodes.h"
#include "engine/halt.h"
#include "engine/memory.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"
#include "engine/units.h"

namespace engine {

namespace {

// No pattern written by this code yet: the first software breakpoint writes it.
constexpr std::uint32_t kNoPatternWritten = 0xFFFFFFFF;

constexpr std::uint32_t kHalfwordInWord = 2u;

// A software breakpoint this library set and has not cleared: its address,
// its form (the ARM word or the Thumb halfword), the aligned word as it was
// before this breakpoint went in (only the breakpoint's own bytes count) and
// the word handed to the host. Two Thumb breakpoints may share a word; each
// clear puts back exactly its own bytes and leaves the other halfword as it
// is now.
struct SoftBreak {
    bool used = false;
    bool thumb = false;
    std::uint32_t address = 0;
    std::uint8_t original[4] = {};
    std::uint32_t handed = 0;  // as command 51 carries it back
};

// Breakpoints past this many still work, without the record: their clear
// writes back the host's word as it is.
constexpr int kRecordedBreaks = 256;
SoftBreak g_softBreaks[kRecordedBreaks];

SoftBreak* FindBreak(std::uint32_t address) {
    for (SoftBreak& b : g_softBreaks)
        if (b.used && b.address == address) return &b;
    return nullptr;
}

// The breakpoint's own bytes in its aligned word: the whole word, or the
// halfword at its address.
std::uint32_t SpanStart(const SoftBreak& b) { return b.thumb ? (b.address & kHalfwordInWord) : 0; }
std::uint32_t SpanBytes(const SoftBreak& b) { return b.thumb ? 2 : 4; }

bool SpanIsPattern(const SoftBreak& b, const std::uint8_t word[4]) {
    for (std::uint32_t k = 0; k < SpanBytes(b); ++k)
        if (word[SpanStart(b) + k] != kBreakByte) return false;
    return true;
}

// Notes a breakpoint just set over `read` (the aligned word before it).
void RecordBreak(std::uint32_t address, bool thumb, const std::uint8_t read[4]) {
    SoftBreak* b = FindBreak(address);
    if (b != nullptr) {
        // Set again without a clear: while the old one is still in memory
        // its original bytes are the instruction's.
        SoftBreak again = *b;
        again.thumb = thumb;
        if (!SpanIsPattern(again, read)) std::memcpy(again.original, read, 4);
        again.handed = base::LoadLe32(read);
        *b = again;
        return;
    }
    for (SoftBreak& free : g_softBreaks) {
        if (free.used) continue;
        free.used = true;
        free.thumb = thumb;
        free.address = address;
        std::memcpy(free.original, read, 4);
        free.handed = base::LoadLe32(read);
        return;
    }
}

}  // namespace

std::uint32_t g_breakPattern = kNoPatternWritten;

namespace {
// What ARMICE_WP0_ADDR was last given here (attach clears it first).
std::uint32_t g_hardwareBreak = kNoHardwareBreak;
}  // namespace

bool HardwareBreakSet() { return g_hardwareBreak != kNoHardwareBreak; }
std::uint32_t HardwareBreakAddress() { return g_hardwareBreak; }

bool SoftwareBreaksRecorded() {
    for (const SoftBreak& b : g_softBreaks)
        if (b.used) return true;
    return false;
}

void BreakpointsResetForTest() {
    g_breakPattern = kNoPatternWritten;
    g_hardwareBreak = kNoHardwareBreak;
    for (SoftBreak& b : g_softBreaks) b = SoftBreak{};
}

void SetHardwareBreak(std::uint32_t address) {
    SetICEReg(ARMICE_WP0_ADDR, address);
    g_hardwareBreak = address;
}

void SetBreakPattern(std::uint32_t pattern) {
    if (pattern == g_breakPattern) return;
    SetICEReg(ARMICE_WP1_DATA, pattern);
    g_breakPattern = pattern;
}

namespace {

// The breakpoint's read of its word, as the breakpoint's own result: a word
// the map keeps from reads cannot take one; any other failure read nothing,
// and nothing is set.
BreakResult FromWordRead(ReadResult r) {
    switch (r) {
        case ReadResult::kOk: return BreakResult::kOk;
        case ReadResult::kReadWriteOnly: return BreakResult::kErrSwBreakWriteOnly;
        case ReadResult::kErrParam: return BreakResult::kErrParam;
        case ReadResult::kErrNoScratch: return BreakResult::kErrNoScratch;
        case ReadResult::kErrState: return BreakResult::kErrState;
        case ReadResult::kErrBatch: return BreakResult::kErrBatch;
    }
    return BreakResult::kErrBatch;
}

}  // namespace

BreakResult BreakSet(std::uint32_t address, std::int32_t kind, std::uint32_t pattern, std::uint8_t replaced[4]) {
    if ((address & 1u) != 0) return BreakResult::kErrParam;
    if (!IsHalted()) return BreakResult::kErrState;
    // A leased unit serves its lease until the host gives it back.
    if ((kind == kBreakHardware && UnitLeased(0)) || (kind == kBreakSoftware && UnitLeased(1)))
        return BreakResult::kErrUnitBusy;
    if (kind == kBreakHardware) {
        SetHardwareBreak(address);
        return BreakResult::kOk;
    }
    if (kind != kBreakSoftware || replaced == nullptr) return BreakResult::kErrParam;

    // The bus delivers and stores whole words, so the breakpoint works on the
    // aligned word that holds the instruction.
    const std::uint32_t word = address & arm::kWordAlign;
    std::uint8_t read[4];
    // Nothing read (a write-only word, memory not there, a failed batch): no breakpoint.
    if (const BreakResult got = FromWordRead(ReadMemory(word, 4, read)); got != BreakResult::kOk) return got;

    std::uint8_t bp[4];
    if (g_haltedInArm == 1) {
        std::memset(bp, kBreakByte, sizeof bp);
    } else {
        // A Thumb instruction is the halfword at its own address: bytes
        // address and address + 1, in either byte order. The other halfword
        // keeps its instruction.
        std::memcpy(bp, read, sizeof bp);
        const std::uint32_t half = address & kHalfwordInWord;
        bp[half] = kBreakByte;
        bp[half + 1] = kBreakByte;
    }
    // A failed batch sets nothing.
    // Any other write result leaves memory as it was, which the read-back
    // below finds.
    if (WriteMemory(word, 4, bp, 4, false) == WriteResult::kErrBatch) return BreakResult::kErrBatch;
    // Memory that ignores writes (ROM, flash, a region the map keeps
    // read-only) still holds the instruction, and the core would never stop
    // there: one word read back, and where the breakpoint's bytes are not
    // the pattern nothing more is written and nothing recorded.
    std::uint8_t back[4];
    const ReadResult checked = ReadMemory(word, 4, back);
    if (checked == ReadResult::kErrBatch) return BreakResult::kErrBatch;
    const SoftBreak wanted{true, g_haltedInArm != 1, address};
    if (checked != ReadResult::kOk || !SpanIsPattern(wanted, back)) return BreakResult::kErrNotTaken;
    std::memcpy(replaced, read, sizeof read);
    RecordBreak(address, g_haltedInArm != 1, read);
    SetBreakPattern(pattern);
    return BreakResult::kOk;
}

BreakResult BreakClear(std::uint32_t address, std::uint32_t replaced, std::int32_t kind) {
    if (!IsHalted()) return BreakResult::kErrState;
    if (kind == kBreakHardware) {
        SetHardwareBreak(kNoHardwareBreak);
        return BreakResult::kOk;
    }
    if (kind != kBreakSoftware) return BreakResult::kErrParam;
    std::uint8_t bytes[4];
    base::StoreLe32(bytes, replaced);
    SoftBreak* b = FindBreak(address);
    if (b == nullptr) {
        // Not one of ours (or set past the record): the host's word as it is.
        // A write the map blocks leaves memory as it was: cleared all the same.
        return WriteMemory(address & arm::kWordAlign, 4, bytes, 4, false) == WriteResult::kErrBatch ? BreakResult::kErrBatch
                                                                                               : BreakResult::kOk;
    }
    // The word handed out gives back the bytes it replaced; any other word
    // is the host's say for this breakpoint's own bytes.
    const std::uint8_t* own = replaced == b->handed ? b->original : bytes;
    std::uint8_t word[4];
    if (!b->thumb || ReadMemory(address & arm::kWordAlign, 4, word) != ReadResult::kOk) std::memcpy(word, bytes, 4);
    for (std::uint32_t k = 0; k < SpanBytes(*b); ++k) word[SpanStart(*b) + k] = own[SpanStart(*b) + k];
    if (WriteMemory(address & arm::kWordAlign, 4, word, 4, false) == WriteResult::kErrBatch)
        return BreakResult::kErrBatch;  // still set
    *b = SoftBreak{};
    return BreakResult::kOk;
}

}  // namespace engine
