#include "engine/breakpoints.h"

#include <cstring>

#include "engine/halt.h"
#include "engine/memory.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"

namespace engine {

namespace {

// No pattern written by this code yet: the first software breakpoint writes it.
constexpr std::uint32_t kNoPatternWritten = 0xFFFFFFFF;

constexpr std::uint32_t kWordAlign = ~3u;
constexpr std::uint32_t kHalfwordInWord = 2u;

}  // namespace

std::uint32_t g_breakPattern = kNoPatternWritten;

void BreakpointsResetForTest() { g_breakPattern = kNoPatternWritten; }

void SetHardwareBreak(std::uint32_t address) { SetICEReg(ARMICE_WP0_ADDR, address); }

void SetBreakPattern(std::uint32_t pattern) {
    if (pattern == g_breakPattern) return;
    SetICEReg(ARMICE_WP1_DATA, pattern);
    g_breakPattern = pattern;
}

std::int32_t BreakSet(std::uint32_t address, std::int32_t kind, std::uint32_t pattern,
                      std::uint8_t replaced[4]) {
    if ((address & 1u) != 0) return kErrParam;
    if (!IsHalted()) return kErrState;
    if (kind == kBreakHardware) {
        SetHardwareBreak(address);
        return kOk;
    }
    if (kind != kBreakSoftware || replaced == nullptr) return kErrParam;

    // The bus delivers and stores whole words, so the breakpoint works on the
    // aligned word that holds the instruction.
    const std::uint32_t word = address & kWordAlign;
    std::uint8_t read[4];
    if (ReadMemory(word, 4, read) == kReadWriteOnly) return kErrSwBreakWriteOnly;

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
    WriteMemory(word, 4, bp, 4, false);  // a read-only region keeps memory as it was
    std::memcpy(replaced, read, sizeof read);
    SetBreakPattern(pattern);
    return kOk;
}

std::int32_t BreakClear(std::uint32_t address, std::uint32_t replaced, std::int32_t kind) {
    if (!IsHalted()) return kErrState;
    if (kind == kBreakHardware) {
        SetHardwareBreak(kNoHardwareBreak);
        return kOk;
    }
    if (kind != kBreakSoftware) return kErrParam;
    std::uint8_t bytes[4];
    for (int k = 0; k < 4; ++k) bytes[k] = static_cast<std::uint8_t>(replaced >> (8 * k));
    WriteMemory(address & kWordAlign, 4, bytes, 4, false);
    return kOk;
}

}  // namespace engine
