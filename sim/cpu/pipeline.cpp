// The three-stage pipeline of the ARM7TDMI, clocked one bus cycle at a time.
//
// Every instruction starts with a cycle that fetches the opcode two
// instructions ahead (so r15 reads as the instruction's address + 2u); the
// fetched word waits in the fetch latch until the instruction completes,
// then the pipeline advances. A write to the PC empties the pipeline, and
// the next two cycles refill it (a fetch at the target, then target + u)
// before the instruction at the target executes.
//
// Each instruction (or exception entry) becomes a plan: the list of its
// bus cycles. The first cycle is common to all; the rest are appended by
// the executor when the first completes. Loads land as their data cycles
// complete, and the finish of the plan applies PC writes, CPSR restores,
// abort rules and exceptions.
#include <algorithm>
#include <utility>

#include "sim/cpu/arm7tdmi.h"
#include "sim/mem/memory.h"

// The few helpers every cycle goes through are forced inline into the
// cycle loop.
#define A7_HOT_INLINE [[gnu::always_inline]] inline

namespace sim {
namespace {

constexpr std::uint32_t kVectorReset = 0x00;
constexpr std::uint32_t kVectorUndefined = 0x04;
constexpr std::uint32_t kVectorSwi = 0x08;
constexpr std::uint32_t kVectorPrefetchAbort = 0x0C;
constexpr std::uint32_t kVectorDataAbort = 0x10;
constexpr std::uint32_t kVectorIrq = 0x18;
constexpr std::uint32_t kVectorFiq = 0x1C;

struct ExceptionEntry {
    Mode mode;
    std::uint32_t vector;
    bool disableFiq;
};

ExceptionEntry EntryOf(Exception e) {
    switch (e) {
        case Exception::Reset: return {Mode::Supervisor, kVectorReset, true};
        case Exception::Undefined: return {Mode::Undefined, kVectorUndefined, false};
        case Exception::SoftwareInterrupt: return {Mode::Supervisor, kVectorSwi, false};
        case Exception::PrefetchAbort: return {Mode::Abort, kVectorPrefetchAbort, false};
        case Exception::DataAbort: return {Mode::Abort, kVectorDataAbort, false};
        case Exception::Irq: return {Mode::Irq, kVectorIrq, false};
        case Exception::Fiq: return {Mode::Fiq, kVectorFiq, true};
    }
    return {Mode::Undefined, kVectorUndefined, false};
}

}  // namespace

Arm7tdmi::Arm7tdmi() { Reset(); }

// ---- pins -------------------------------------------------------------------

void Arm7tdmi::Reset() {
    // The silicon leaves r14_svc and SPSR_svc unpredictable; the simulator
    // leaves them as they were.
    WriteCpsr(psr::WithMode(0, Mode::Supervisor) | psr::kI | psr::kF);
    state_ = CoreState::Running;
    entryReason_ = DebugEntry::None;
    boundary_.pendingDataAbort = false;
    boundary_.pendingWatchpoint = false;
    taggedSerial_ = 0;
    lastWasData_ = false;
    completedSinceStep_ = false;
    Flush(kVectorReset);
    Schedule();
}

void Arm7tdmi::ChangeIrq(bool asserted) {
    irq_ = asserted;
    Resample();
}

void Arm7tdmi::ChangeFiq(bool asserted) {
    fiq_ = asserted;
    Resample();
}

void Arm7tdmi::ChangeDbgrq(bool asserted) {
    dbgrq_ = asserted;
    Resample();
}

// An input sampled at the instruction boundary changed while the core sits
// on one (no cycle of the next instruction has completed): decide again.
void Arm7tdmi::Resample() {
    if ((instructionPlan_ || exceptionPlan_) && planPos_ == 0) {
        std::swap(execIdx_, currentIdx_);
        Schedule();
    }
}

// ---- PC and pipeline --------------------------------------------------------

std::uint32_t Arm7tdmi::Pc() const {
    if (instructionPlan_ || exceptionPlan_) return Current().addr;
    if (Exec().valid) return Exec().addr;
    if (Decode().valid) return Decode().addr;
    return fetchAddr_;
}

void Arm7tdmi::SetPc(std::uint32_t address) {
    completedSinceStep_ = false;
    Flush(address & (Thumb() ? ~1u : ~3u));
    Schedule();
}

void Arm7tdmi::Flush(std::uint32_t address) {
    Exec().valid = Decode().valid = Latch().valid = false;
    fetchAddr_ = address;
    flushed_ = true;
    // A PC write at system speed: the core runs normally from there.
    if (state_ == CoreState::SystemSpeed) state_ = CoreState::Running;
}

A7_HOT_INLINE void Arm7tdmi::AdvancePipeline() {
    // Rotate the stages rather than copy them: the free slot becomes the latch.
    const std::uint8_t freed = execIdx_;
    execIdx_ = decodeIdx_;
    decodeIdx_ = latchIdx_;
    latchIdx_ = freed;
    Latch().valid = false;
}

A7_HOT_INLINE std::uint32_t Arm7tdmi::SelectOpcode(std::uint32_t data, std::uint32_t address) const {
    if (!Thumb()) return data;
    // The halfword lane of the fetch address: bit 1 picks it, BIGEND orders them.
    const bool upper = ((address & 2) != 0) != bigEndian_;
    return upper ? data >> 16 : data & 0xFFFF;
}

A7_HOT_INLINE void Arm7tdmi::LatchFetch(std::uint32_t data, bool abort, bool breakpt) {
    lastData_ = data;
    Slot& latch = Latch();
    latch.valid = true;
    latch.addr = fetchAddr_;
    latch.serial = ++fetchSerial_;
    if (state_ == CoreState::Running) [[likely]] {
        latch.word = SelectOpcode(data, fetchAddr_);
        latch.tagged = breakpt;
        latch.aborted = abort;
    } else {
        latch.tagged = false;
        latch.aborted = false;
        if (state_ == CoreState::SystemSpeed) {
            // Prefetches behind the system-speed instruction are internal cycles.
            latch.word = 0;
        } else {
            latch.word = SelectOpcode(data, fetchAddr_);
            // In debug state BREAKPT marks instructions to run at system speed.
            if (breakpt) taggedSerial_ = latch.serial;
        }
    }
    fetchAddr_ += InstructionWidth();
    flushed_ = false;
}

// ---- plans ------------------------------------------------------------------

A7_HOT_INLINE void Arm7tdmi::InitStep(Step& s, StepKind kind, CycleType type, std::uint32_t address, Mas mas,
                                      bool seq) {
    const bool privileged = psr::ModeBits(cpsr_) != static_cast<std::uint32_t>(Mode::User);
    s.bus = BusCycle{type, address, mas, seq, privileged, Thumb(), false, 0};
    s.kind = kind;  // load and reg matter to reads only; PushData sets them
}

A7_HOT_INLINE void Arm7tdmi::PushFetch(StepKind kind) {
    // An opcode fetch differs from the one before only in its address and
    // SEQ until the state, the mode or system speed change: it is copied
    // from a template kept for the current ones.
    const std::uint32_t key =
        (cpsr_ & (psr::kT | psr::kModeMask)) | (state_ == CoreState::SystemSpeed ? kFetchKeySystemSpeed : 0);
    if (key != fetchKey_) [[unlikely]]
        RebuildFetchTemplate(key);
    Step& s = plan_[planLen_++];
    s.bus = fetchTemplate_;
    s.bus.address = fetchAddr_;
    s.bus.sequential = !flushed_ && !lastWasData_;
    s.kind = kind;
}

[[gnu::noinline]] void Arm7tdmi::RebuildFetchTemplate(std::uint32_t key) {
    // Prefetches at system speed are internal cycles: nothing behind the
    // system-speed instruction reaches memory.
    Step s;
    InitStep(s, StepKind::Prefetch, state_ == CoreState::SystemSpeed ? CycleType::Internal : CycleType::Fetch, 0,
             Thumb() ? Mas::Half : Mas::Word, false);
    fetchTemplate_ = s.bus;
    fetchKey_ = key;
}

void Arm7tdmi::PushData(StepKind kind, std::uint32_t address, Mas mas, LoadKind load, std::uint8_t reg,
                        std::uint32_t data, bool seq) {
    Step& s = plan_[planLen_++];
    InitStep(s, kind, kind == StepKind::Write ? CycleType::Write : CycleType::Read, address, mas, seq);
    s.load = load;
    s.reg = reg;
    if (kind == StepKind::Write) {
        // The core drives the value on every lane of its size.
        if (mas == Mas::Byte)
            data = (data & 0xFF) * 0x01010101u;
        else if (mas == Mas::Half)
            data = (data & 0xFFFF) * 0x00010001u;
        s.bus.data = data;
    }
}

void Arm7tdmi::PushInternal() {
    InitStep(plan_[planLen_++], StepKind::Internal, CycleType::Internal, fetchAddr_, Mas::Word, false);
}

A7_HOT_INLINE void Arm7tdmi::BeginInstruction() {
    std::swap(currentIdx_, execIdx_);
    Exec().valid = false;
    instructionPlan_ = true;
    PushFetch(StepKind::Prefetch);
}

A7_HOT_INLINE void Arm7tdmi::ResetPlan() {
    planLen_ = planPos_ = 0;
    instructionPlan_ = false;
    exceptionPlan_ = false;
    dataAborted_ = false;
    if (finishUsed_) {
        finish_ = Finish{};
        finishUsed_ = false;
    }
}

// Something at this boundary may take the place of the instruction in
// execute: a pending abort or watchpoint, a debug request, an interrupt, or
// a prefetch abort or breakpoint latched with the opcode. (Whether an
// interrupt is enabled, and whether debug state or system speed ignore it
// all, ScheduleBoundary decides.)
A7_HOT_INLINE bool Arm7tdmi::BoundaryAttention() const {
    const Slot& e = Exec();
    return boundary_.pendingDataAbort | boundary_.pendingWatchpoint | dbgrq_ | fiq_ | irq_ | e.aborted | e.tagged;
}

// Decides what the next cycles do: refill an empty pipeline, start the
// instruction in execute, or (rarely) take what the boundary calls for.
A7_HOT_INLINE void Arm7tdmi::Schedule() {
    ResetPlan();
    if (!Exec().valid) {
        PushFetch(StepKind::Refill);
        return;
    }
    if (!BoundaryAttention()) [[likely]] {
        BeginInstruction();
        return;
    }
    ScheduleBoundary();
}

// The instruction boundary with something pending, in the silicon's
// priority order.
[[gnu::noinline]] void Arm7tdmi::ScheduleBoundary() {
    for (;;) {
        ResetPlan();
        if (!Exec().valid) {
            PushFetch(StepKind::Refill);
            return;
        }
        const std::uint32_t u = InstructionWidth();
        const bool fiq = fiq_ && !(cpsr_ & psr::kF);
        const bool irq = irq_ && !(cpsr_ & psr::kI);
        const bool attention = boundary_.pendingDataAbort || boundary_.pendingWatchpoint || dbgrq_ || fiq || irq ||
                               Exec().aborted || Exec().tagged;
        // Interrupts and debug requests are ignored in debug state and at
        // system speed.
        if (attention && state_ == CoreState::Running) {
            if (boundary_.pendingDataAbort) {
                // Stays pending until the entry's cycles are done, so that a
                // resampled boundary chooses it again.
                BeginException(Exception::DataAbort, boundary_.dataAbortLink);
                return;
            }
            // A watchpoint with an interrupt pending enters the interrupt
            // first, then debug state at the handler's first instruction.
            if (boundary_.pendingWatchpoint && !fiq && !irq) {
                boundary_.pendingWatchpoint = false;
                EnterDebug(DebugEntry::Watchpoint, Exec().addr + 3 * u);
                continue;
            }
            // A debug request is taken at the end of an instruction, as the
            // interrupts are, and ranks above them and so above a prefetch
            // abort: an aborted fetch that reaches execute is such a
            // boundary, so a core whose every fetch aborts still stops here,
            // in the mode of the last abort entry.
            if (dbgrq_ && !boundary_.pendingWatchpoint) {
                EnterDebug(DebugEntry::DebugRequest, Exec().addr + 2 * u);
                continue;
            }
            if (fiq) {
                BeginException(Exception::Fiq, Exec().addr + 4);
                return;
            }
            if (irq) {
                BeginException(Exception::Irq, Exec().addr + 4);
                return;
            }
            // A prefetch abort wins over a breakpoint on the same instruction:
            // the breakpoint is disregarded (the aborted fetch's data are not
            // valid), so no breakpoint stops a core whose every fetch aborts.
            if (Exec().aborted) {
                BeginException(Exception::PrefetchAbort, Exec().addr + 4);
                return;
            }
            if (Exec().tagged) {
                EnterDebug(DebugEntry::Breakpoint, Exec().addr + 3 * u);
                continue;
            }
        }
        BeginInstruction();
        return;
    }
}

// Exception entry: the cycle that would have executed the instruction
// fetches (the word is dropped), then the pipeline refills at the vector.
void Arm7tdmi::BeginException(Exception e, std::uint32_t link) {
    std::swap(currentIdx_, execIdx_);
    Exec().valid = false;
    exceptionPlan_ = true;
    PushFetch(StepKind::Prefetch);
    Fin().raise = true;
    Fin().exception = e;
    Fin().link = link;
}

void Arm7tdmi::TakeException(Exception e, std::uint32_t link) {
    const ExceptionEntry entry = EntryOf(e);
    const std::uint32_t old = cpsr_;
    std::uint32_t next = psr::WithMode(old, entry.mode) | psr::kI;
    if (entry.disableFiq) next |= psr::kF;
    next &= ~psr::kT;
    WriteCpsr(next);
    const int spsr = SpsrIndex(static_cast<std::uint32_t>(entry.mode));
    spsr_[spsr] = old;
    r_[14] = link;
    ++exceptions_;
    Flush(entry.vector);
}

void Arm7tdmi::Clock(std::uint32_t data, bool abort, bool breakpt) { ClockCycle(data, abort, breakpt); }

// The body of Clock(), inlined into the runners' loops.
A7_HOT_INLINE void Arm7tdmi::ClockCycle(std::uint32_t data, bool abort, bool breakpt) {
    ++cycles_;
    const Step& s = plan_[planPos_];
    const StepKind kind = s.kind;
    // (A fetch in debug state or at system speed ignores ABORT and takes
    // BREAKPT as LatchFetch says; data cycles below.)
    switch (kind) {
        case StepKind::Prefetch:
            LatchFetch(data, abort, breakpt);
            if (planPos_ == 0 && instructionPlan_) Execute();
            break;
        case StepKind::Refill:
            LatchFetch(data, abort, breakpt);
            AdvancePipeline();
            break;
        case StepKind::Read:
            lastData_ = data;
            if (state_ == CoreState::Debug) abort = false;  // the chain supplies the data in debug state
            if (abort) {
                // SWP: an aborted read suppresses the write.
                if (s.bus.locked && planPos_ + 1 < planLen_) {
                    plan_[planPos_ + 1].kind = StepKind::Internal;
                    plan_[planPos_ + 1].bus.type = CycleType::Internal;
                }
                dataAborted_ = true;
            } else {
                CompleteRead(s, data);
            }
            if (breakpt && state_ == CoreState::Running) boundary_.pendingWatchpoint = true;
            break;
        case StepKind::Write:
            if (abort && state_ != CoreState::Debug) dataAborted_ = true;
            if (breakpt && state_ == CoreState::Running) boundary_.pendingWatchpoint = true;
            break;
        case StepKind::Internal: break;
    }
    lastWasData_ = kind == StepKind::Read || kind == StepKind::Write;
    if (++planPos_ >= planLen_) EndPlan();
}

A7_HOT_INLINE void Arm7tdmi::EndPlan() {
    if (!(finishUsed_ | dataAborted_ | (instructionPlan_ & (state_ == CoreState::SystemSpeed)))) [[likely]] {
        // Nothing to finish: after an instruction the pipeline simply
        // advances; after a refill cycle the next one is chosen.
        if (instructionPlan_) {
            ++instructions_;
            completedSinceStep_ = true;
            AdvancePipeline();
        }
        Schedule();
        return;
    }
    FinishPlan();
}

// The end of a plan that writes the PC, restores the CPSR, aborted, raises
// an exception, was an exception entry or a refill, or ran at system speed.
[[gnu::noinline]] void Arm7tdmi::FinishPlan() {
    const bool wasInstruction = instructionPlan_;
    bool flushed = false;
    if (dataAborted_) {
        // Block transfers: the base ends with its written-back (or original)
        // value even if it was loaded; no register (r15 included) is
        // overwritten after the abort. Single transfers keep their writeback.
        if (finish_.isBlock && finish_.baseReg != 15) r_[finish_.baseReg] = finish_.baseFinal;
        boundary_.pendingDataAbort = true;
        boundary_.dataAbortLink = Current().addr + 8;
    } else {
        if (finish_.restoreCpsr) {
            const int i = SpsrIndex(psr::ModeBits(cpsr_));
            if (i >= 0) WriteCpsr(spsr_[i]);
        }
        if (finish_.thumbAfter >= 0) cpsr_ = psr::WithBit(cpsr_, psr::kT, finish_.thumbAfter != 0);
        if (finish_.writesPc) {
            // The ARM7TDMI's PC register keeps address bit 1 on every PC
            // write in ARM state as well as after BX; word fetches ignore
            // it, and r15 reads it back (a debugger that switches a core
            // stopped in Thumb state to ARM finds the halfword address).
            const std::uint32_t mask = ~1u;
            Flush(finish_.newPc & mask);
            flushed = true;
        }
    }
    if (finish_.raise) {
        if (exceptionPlan_ && finish_.exception == Exception::DataAbort) boundary_.pendingDataAbort = false;
        TakeException(finish_.exception, finish_.link);
        flushed = true;
    }
    if (wasInstruction) ++instructions_;
    if (wasInstruction || finish_.raise) completedSinceStep_ = true;
    if (wasInstruction && !flushed) AdvancePipeline();
    if (state_ == CoreState::SystemSpeed && wasInstruction && Current().serial >= systemSpeedSerial_) {
        if (boundary_.pendingDataAbort) {
            // An aborted system-speed access enters abort mode before
            // returning to debug state.
            boundary_.pendingDataAbort = false;
            TakeException(Exception::DataAbort, boundary_.dataAbortLink);
            EnterDebug(DebugEntry::SystemSpeedReturn, fetchAddr_ + 3 * InstructionWidth());
        } else {
            EnterDebug(DebugEntry::SystemSpeedReturn, Current().addr + 3 * InstructionWidth());
        }
    }
    Schedule();
}

void Arm7tdmi::CompleteRead(const Step& s, std::uint32_t data) {
    if (dataAborted_) return;  // no register is overwritten after an abort
    const std::uint32_t a = s.bus.address;
    const unsigned byteLane = bigEndian_ ? 8 * (3 - (a & 3)) : 8 * (a & 3);
    const unsigned halfLane = (((a & 2) != 0) != bigEndian_) ? 16 : 0;
    std::uint32_t value = 0;
    switch (s.load) {
        case LoadKind::None: return;
        case LoadKind::Word: {
            // An unaligned word load rotates the addressed byte into the
            // least significant lane (little-endian) or the most significant
            // (big-endian).
            const unsigned rot = 8 * (a & 3);
            if (bigEndian_)
                value = rot ? (data << rot) | (data >> (32 - rot)) : data;
            else
                value = rot ? (data >> rot) | (data << (32 - rot)) : data;
            break;
        }
        case LoadKind::BlockWord:
            // LDM takes whole words: the ARM7TDMI ignores address bits 1:0 for
            // block transfers and rotates nothing, unlike a single LDR.
            value = data;
            break;
        case LoadKind::Byte: value = (data >> byteLane) & 0xFF; break;
        case LoadKind::SignedByte:
            value = static_cast<std::uint32_t>(static_cast<std::int8_t>(data >> byteLane));
            break;
        case LoadKind::Half: {
            // An odd address returns the halfword rotated by a byte, as the
            // ARM7TDMI's byte-rotating load path does.
            const std::uint32_t h = (data >> halfLane) & 0xFFFF;
            value = (a & 1) ? (h >> 8) | (h << 24) : h;
            break;
        }
        case LoadKind::SignedHalf:
            // An odd address loads the addressed byte, sign-extended.
            if (a & 1)
                value = static_cast<std::uint32_t>(static_cast<std::int8_t>(data >> byteLane));
            else
                value = static_cast<std::uint32_t>(static_cast<std::int16_t>(data >> halfLane));
            break;
    }
    if (s.reg == 15) {
        Fin().writesPc = true;
        Fin().newPc = value;
    } else if (finish_.userBank) {
        *BankedPtr(static_cast<std::uint32_t>(Mode::User), s.reg) = value;
    } else {
        r_[s.reg] = value;
    }
}

// ---- debug state ------------------------------------------------------------

void Arm7tdmi::EnterDebug(DebugEntry reason, std::uint32_t fetchAddress) {
    Flush(fetchAddress);
    state_ = CoreState::Debug;
    entryReason_ = reason;
    taggedSerial_ = 0;
    boundary_.pendingWatchpoint = false;
}

void Arm7tdmi::Restart() {
    if (state_ != CoreState::Debug) return;
    // What the pipeline holds, oldest first.
    std::uint64_t oldest = 0, newest = 0;
    auto consider = [&](std::uint64_t serial) {
        if (oldest == 0 || serial < oldest) oldest = serial;
        newest = std::max(newest, serial);
    };
    if (instructionPlan_) consider(Current().serial);
    for (const Slot* s : {&Exec(), &Decode(), &Latch()})
        if (s->valid) consider(s->serial);
    if (newest == 0) {
        // Nothing to run: the core is straight back in debug state.
        entryReason_ = DebugEntry::SystemSpeedReturn;
        return;
    }
    // S follows the last tagged instruction T; with no T in the pipeline
    // (or S not fetched yet) the newest instruction takes its place.
    std::uint64_t s = newest;
    if (taggedSerial_ != 0 && taggedSerial_ >= oldest && taggedSerial_ < newest) s = taggedSerial_ + 1;
    systemSpeedSerial_ = s;
    taggedSerial_ = 0;
    state_ = CoreState::SystemSpeed;
    Step& pending = plan_[planPos_];
    if (pending.kind == StepKind::Prefetch || pending.kind == StepKind::Refill) pending.bus.type = CycleType::Internal;
}

// ---- convenience runners ----------------------------------------------------

template <typename B>
std::uint64_t Arm7tdmi::RunCyclesOn(B& bus, std::uint64_t n) {
    std::uint64_t done = 0;
    while (done < n && state_ != CoreState::Debug) {
        // The memory answers into the pending cycle itself (its data is the
        // value taken in), as Pending() then shows.
        BusCycle& c = plan_[planPos_].bus;
        bool ok = true;
        if (c.type == CycleType::Fetch || c.type == CycleType::Read)
            ok = bus.Read(c);
        else if (c.type == CycleType::Write)
            ok = bus.Write(c);
        ClockCycle(c.data, !ok, false);
        ++done;
    }
    return done;
}

template <typename B>
bool Arm7tdmi::StepInstructionOn(B& bus, std::uint64_t maxCycles) {
    for (std::uint64_t i = 0; i < maxCycles && state_ != CoreState::Debug; ++i) {
        RunCyclesOn(bus, 1);
        if (completedSinceStep_ && AtInstructionBoundary() && state_ != CoreState::Debug) {
            completedSinceStep_ = false;
            return true;
        }
    }
    return false;
}

template <typename B>
std::uint64_t Arm7tdmi::RunInstructionsOn(B& bus, std::uint64_t n) {
    std::uint64_t done = 0;
    while (done < n && StepInstructionOn(bus, kStepCycles)) ++done;
    return done;
}

template <typename B>
bool Arm7tdmi::RunUntilOn(B& bus, std::uint32_t pc, std::uint64_t maxInstructions) {
    // From a refilling pipeline, first reach the instruction boundary.
    for (unsigned i = 0; i < 8 && !AtInstructionBoundary() && state_ != CoreState::Debug; ++i) RunCyclesOn(bus, 1);
    for (std::uint64_t i = 0; i < maxInstructions; ++i) {
        if (instructionPlan_ && planPos_ == 0 && Current().addr == pc) return true;
        if (!StepInstructionOn(bus, kStepCycles)) return false;
    }
    return instructionPlan_ && planPos_ == 0 && Current().addr == pc;
}

std::uint64_t Arm7tdmi::RunCycles(Bus& bus, std::uint64_t n) { return RunCyclesOn(bus, n); }
std::uint64_t Arm7tdmi::RunCycles(Memory& bus, std::uint64_t n) { return RunCyclesOn(bus, n); }
bool Arm7tdmi::StepInstruction(Bus& bus, std::uint64_t maxCycles) { return StepInstructionOn(bus, maxCycles); }
bool Arm7tdmi::StepInstruction(Memory& bus, std::uint64_t maxCycles) { return StepInstructionOn(bus, maxCycles); }
std::uint64_t Arm7tdmi::RunInstructions(Bus& bus, std::uint64_t n) { return RunInstructionsOn(bus, n); }
std::uint64_t Arm7tdmi::RunInstructions(Memory& bus, std::uint64_t n) { return RunInstructionsOn(bus, n); }
bool Arm7tdmi::RunUntil(Bus& bus, std::uint32_t pc, std::uint64_t maxInstructions) {
    return RunUntilOn(bus, pc, maxInstructions);
}
bool Arm7tdmi::RunUntil(Memory& bus, std::uint32_t pc, std::uint64_t maxInstructions) {
    return RunUntilOn(bus, pc, maxInstructions);
}

}  // namespace sim
