// Injected sequences: the instructions the engine clocks into the core over
// scan chain 1, one row per scan, written as ARM's manual writes them: the
// word clocked in, the BREAKPT bit, and what the core does with the scan.
//
// The core's pipeline has three stages: an instruction latched in scan k
// decodes in k+1 and executes from k+2, and a load or store adds data
// cycles in which nothing is fetched. The fetch-address counter keeps
// counting in debug state, one instruction per word the core fetches, so a
// sequence that must leave the PC where it found it ends with a SUB pc, pc
// whose immediate is counted from the rows before it (WithPcCorrections).
//
// Between sequences the core's next fetch is one instruction before the
// program's PC: the stop leaves it there and every corrected sequence puts
// it back (kHomeBehindPc).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/arm_opcodes.h"

namespace engine {

// What the core does in one scan of a sequence.
enum class Bus : std::uint8_t {
    Fetch,     // the row's word, fetched as an instruction: the PC moves on one
    Given,     // the sequence's instruction (SequenceArgs), fetched
    Listed,    // the row's block transfer with the sequence's register list, fetched
    PcBack,    // SUB pc, pc, fetched; WithPcCorrections counts its immediate
    Dropped,   // fetched and dropped as a branch ahead executes; fetching goes on at its target
    Load,      // the sequence's data word (SequenceArgs), taken by a load: nothing fetched
    LoadPc,    // as Load, into the PC: fetching restarts there after the load's internal cycle
    Store,     // a store drives the bus; the row's word is not taken
    Capture,   // as Store, and the bus value is kept
    Internal,  // a load's internal cycle: the row's word is not taken
};

// One row. `back` is for PcBack rows: how many instructions before the
// sequence's start (its home) the fetches are sent back to.
struct ScanStep {
    std::uint32_t word;
    int breakpt;  // 1: the tagged instruction; RESTART runs the pipeline up to the one after it
    Bus bus;
    int back = 0;
};

// Between sequences the next fetch is this many instructions before the
// program's PC.
constexpr int kHomeBehindPc = 1;
// After a stop at a breakpoint (or a watchpoint on a fetch) at A the first
// word scanned is fetched three instructions past A.
constexpr int kBreakEntryAhead = 3;

// ---- Counting the fetches --------------------------------------------------

constexpr bool Advances(Bus bus) {
    return bus == Bus::Fetch || bus == Bus::Given || bus == Bus::Listed || bus == Bus::PcBack || bus == Bus::Dropped;
}

// Rows in [from, to) whose word the core fetches.
constexpr int FetchedRows(std::span<const ScanStep> rows, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from; i < to && i < rows.size(); ++i) n += Advances(rows[i].bus) ? 1 : 0;
    return n;
}
constexpr int FetchedRows(std::span<const ScanStep> rows) { return FetchedRows(rows, 0, rows.size()); }

// Where the next fetch stands after the first `count` rows, in instructions
// from home, for a sequence whose first row is fetched `start` instructions
// past home: each fetched row moves it on one, a dropped row sends it to the
// target of the PC correction ahead of it, a load into the PC to the
// program's PC it loads (one past the new home).
constexpr int PositionAfter(std::span<const ScanStep> rows, std::size_t count, int start = 0) {
    int at = start;
    int target = start;
    for (std::size_t i = 0; i < count && i < rows.size(); ++i) {
        const ScanStep& r = rows[i];
        if (r.bus == Bus::PcBack) target = -r.back;
        if (r.bus == Bus::Dropped)
            at = target;
        else if (r.bus == Bus::LoadPc)
            at = kHomeBehindPc;
        else if (Advances(r.bus))
            ++at;
    }
    return at;
}
constexpr int PositionAfter(std::span<const ScanStep> rows, int start = 0) {
    return PositionAfter(rows, rows.size(), start);
}

// Each PcBack row's SUB pc, pc, #imm filled in: r15 reads the row's own
// position plus kPcReadAhead, so imm takes back that many instructions and
// `back` more.
constexpr void FillPcCorrections(std::span<ScanStep> rows, int start = 0) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].bus != Bus::PcBack) continue;
        const int instructions = PositionAfter(rows, i, start) + arm::kPcReadAhead + rows[i].back;
        rows[i].word = arm::SubPcPc(arm::kArmWidth * static_cast<std::uint32_t>(instructions));
    }
}

template <std::size_t N>
constexpr std::array<ScanStep, N> WithPcCorrections(std::array<ScanStep, N> rows, int start = 0) {
    FillPcCorrections(rows, start);
    return rows;
}

// ---- Pieces of sequences ------------------------------------------------------

template <std::size_t... N>
constexpr std::array<ScanStep, (N + ...)> Join(const std::array<ScanStep, N>&... parts) {
    std::array<ScanStep, (N + ...)> out{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), out.begin() + at), at += N), ...);
    return out;
}

constexpr ScanStep kNopRow = {arm::kNop, 0, Bus::Fetch};

// SUB pc, pc back to `back` instructions before home: it executes two scans
// later, and that scan's word is dropped.
constexpr std::array<ScanStep, 3> BackHome(int back = 0) {
    return {{{arm::kSubPcPcImm, 0, Bus::PcBack, back}, kNopRow, {arm::kNop, 0, Bus::Dropped}}};
}

// A store of one register: it executes two scans later and drives the
// register onto the bus in the scan after that.
constexpr std::array<ScanStep, 4> StoreToBus(std::uint32_t store, Bus how = Bus::Fetch) {
    return {{{store, 0, how}, kNopRow, kNopRow, {arm::kNop, 0, Bus::Capture}}};
}

// A load of one register: it takes its data in the third scan after it,
// then spends an internal cycle.
constexpr std::array<ScanStep, 5> LoadFromBus(std::uint32_t load, Bus how = Bus::Fetch, Bus data = Bus::Load) {
    return {{{load, 0, how}, kNopRow, kNopRow, {0, 0, data}, {arm::kNop, 0, Bus::Internal}}};
}

// MRS into r0: it executes two scans later.
constexpr std::array<ScanStep, 3> PsrToR0(std::uint32_t mrs, Bus how = Bus::Fetch) {
    return {{{mrs, 0, how}, kNopRow, kNopRow}};
}

// MSR from r0, with the scans that let a mode change settle before the
// next access to a banked register.
constexpr std::array<ScanStep, 5> PsrFromR0(std::uint32_t msr, Bus how = Bus::Fetch) {
    return {{{msr, 0, how}, kNopRow, kNopRow, kNopRow, kNopRow}};
}

// Thumb LDMIA r0!, {r0}: r0 from the bus, for a core back in Thumb state.
constexpr ScanStep kThumbNopRow = {arm::kThumbNop, 0, Bus::Fetch};
constexpr std::array<ScanStep, 5> ThumbR0FromBus() {
    return {{{arm::kThumbLdmiaR0R0, 0, Bus::Fetch},
             kThumbNopRow,
             kThumbNopRow,
             {0, 0, Bus::Load},
             {arm::kThumbNop, 0, Bus::Internal}}};
}

// ---- Running them ---------------------------------------------------------------

// What completes a sequence's rows: the Given rows' instruction, the Listed
// rows' register list, the Load rows' data.
struct SequenceArgs {
    std::uint32_t instruction = 0;
    std::uint32_t list = 0;
    std::uint32_t data = 0;
};

// Every row through ScanChain1, bit-banged; the k-th Capture row's bus
// value goes to captured[k] (when given). Chain 1 must be selected.
void ScanSequence(std::span<const ScanStep> rows, const SequenceArgs& args = {}, std::uint32_t* captured = nullptr);

// The same rows, but only the kept captures bit-banged: every other row
// goes through FeedChain1 on the cable's active path (the adapter's inside a
// fast bracket).
void FeedSequence(std::span<const ScanStep> rows, const SequenceArgs& args = {}, std::uint32_t* captured = nullptr);

}  // namespace engine
