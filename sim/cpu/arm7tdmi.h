// The simulated ARM7TDMI core: ARMv4T ARM and Thumb, seven modes with their
// banked registers, exceptions, the three-stage fetch/decode/execute
// pipeline with the datasheet's cycle counts, and debug state.
//
// The core is clocked one cycle at a time. Pending() is the access the core
// puts on the bus for the next clock; Clock() completes it, with the data
// the bus (or, in debug state, scan chain 1) returned, the ABORT input and
// the BREAKPT input. A target's glue runs it like the silicon:
//
//     const BusCycle& c = core.Pending();
//     ... memory or the scan chain answers c ...
//     core.Clock(data, abort, breakpt);
//
// RunCycles / StepInstruction do the same against a Bus with BREAKPT low,
// through the same per-cycle code.
//
// An instruction's register results become visible when its first cycle
// (the prefetch every instruction starts with) completes; loaded data lands
// when its data cycle completes. Between Clock() calls at an instruction
// boundary the registers show exactly the instructions completed so far.
#pragma once

#include <array>
#include <cstdint>

#include "sim/cpu/arm_decode_cache.h"
#include "sim/cpu/bus.h"
#include "sim/cpu/coprocessor.h"
#include "sim/cpu/decode.h"
#include "sim/cpu/psr.h"

namespace sim {

class Memory;

enum class Exception : std::uint8_t {
    Reset,
    Undefined,
    SoftwareInterrupt,
    PrefetchAbort,
    DataAbort,
    Irq,
    Fiq,
};

// Why the core last entered debug state.
enum class DebugEntry : std::uint8_t {
    None,
    Breakpoint,         // a BREAKPT-tagged instruction reached execute
    Watchpoint,         // BREAKPT with a data access; entered after that instruction
    DebugRequest,       // DBGRQ at an instruction boundary
    SystemSpeedReturn,  // back from instructions run at system speed after RESTART
};

// Where the core takes its clock and its instructions from.
enum class CoreState : std::uint8_t {
    Running,      // system clock, instructions from memory
    Debug,        // debug state: DCLK, instructions from scan chain 1 (DBGACK)
    SystemSpeed,  // after RESTART: the pipeline's instructions on the system clock, back to Debug after them
};

class Arm7tdmi {
public:
    Arm7tdmi();

    // ---- pins -------------------------------------------------------------
    // nRESET: Supervisor mode, ARM state, IRQ and FIQ disabled, fetching from
    // the reset vector; leaves debug state. Registers other than r14_svc,
    // SPSR_svc and the CPSR keep their values, as on the silicon.
    void Reset();
    // Interrupt and debug-request inputs are levels, sampled at each
    // instruction boundary.
    // (The board drives them every cycle; a level that did not change costs
    // only the comparison.)
    void SetIrq(bool asserted) {  // nIRQ low
        if (irq_ != asserted) ChangeIrq(asserted);
    }
    void SetFiq(bool asserted) {  // nFIQ low
        if (fiq_ != asserted) ChangeFiq(asserted);
    }
    void SetDbgrq(bool asserted) {  // DBGRQ
        if (dbgrq_ != asserted) ChangeDbgrq(asserted);
    }
    void SetBigEndian(bool big) { bigEndian_ = big; }  // BIGEND
    bool BigEndian() const { return bigEndian_; }
    // The coprocessor that answers register transfers (the board's
    // EmbeddedICE for coprocessor 14); none: every one traps.
    void AttachCoprocessor(Coprocessor* coprocessor) { coprocessor_ = coprocessor; }

    // ---- clocking ---------------------------------------------------------
    const BusCycle& Pending() const { return plan_[planPos_].bus; }
    // nMREQ low: the pending cycle is a memory access on the external bus.
    // Never in debug state (the chain supplies and takes the data there).
    bool MemoryCycle() const { return state_ != CoreState::Debug && Pending().type != CycleType::Internal; }
    // Completes the pending cycle. data is the word on the data bus for a
    // fetch or read; abort is the ABORT input; breakpt the BREAKPT input.
    void Clock(std::uint32_t data, bool abort, bool breakpt);
    // The value on the data bus for the pending cycle: the store data in a
    // write cycle, otherwise the last word the core took in.
    std::uint32_t DataBus() const { return Pending().type == CycleType::Write ? Pending().data : lastData_; }

    // ---- convenience runners (BREAKPT low, no comparator) -----------------
    // Each comes for a plain Memory, whose accesses are then called directly
    // (it is final), and for any other Bus, called through its interface:
    // the caller's static type picks the one.
    //
    // Runs up to n cycles against bus; stops early when the core enters
    // debug state. Returns the cycles run.
    std::uint64_t RunCycles(Bus& bus, std::uint64_t n);
    std::uint64_t RunCycles(Memory& bus, std::uint64_t n);
    static constexpr std::uint64_t kStepCycles = 1000;  // StepInstruction's default bound
    // Runs until one instruction (or one exception entry) has completed and
    // the next instruction is in execute. Returns false if that takes more
    // than maxCycles or the core is or enters debug state; a later call
    // carries on (so StepInstruction(bus, 1) in a loop clocks one cycle at a
    // time and is true at each boundary).
    bool StepInstruction(Bus& bus, std::uint64_t maxCycles = kStepCycles);
    bool StepInstruction(Memory& bus, std::uint64_t maxCycles = kStepCycles);
    // True between instructions: the next instruction (or the exception
    // entry taken in its place) is in execute and none of its cycles has
    // completed.
    bool AtInstructionBoundary() const { return (instructionPlan_ || exceptionPlan_) && planPos_ == 0; }
    bool AtExceptionEntry() const { return exceptionPlan_ && planPos_ == 0; }
    // Steps up to n instructions; returns how many completed.
    std::uint64_t RunInstructions(Bus& bus, std::uint64_t n);
    std::uint64_t RunInstructions(Memory& bus, std::uint64_t n);
    // Steps until the next instruction to execute is at pc, at most
    // maxInstructions. Returns true when it got there.
    bool RunUntil(Bus& bus, std::uint32_t pc, std::uint64_t maxInstructions);
    bool RunUntil(Memory& bus, std::uint32_t pc, std::uint64_t maxInstructions);

    // ---- debug state ------------------------------------------------------
    CoreState State() const { return state_; }
    bool InDebug() const { return state_ == CoreState::Debug; }  // DBGACK
    DebugEntry EntryReason() const { return entryReason_; }
    // The TAP entered Run-Test/Idle with RESTART in the IR.
    void Restart();
    // Between Restart() and either re-entry or a PC write.
    bool AtSystemSpeed() const { return state_ == CoreState::SystemSpeed; }
    bool Thumb() const { return psr::Thumb(cpsr_); }  // TBIT

    // ---- registers --------------------------------------------------------
    // r0..r14 of the current mode; r15 is Pc().
    std::uint32_t Reg(unsigned r) const;
    // Writing r15 is SetPc().
    void SetReg(unsigned r, std::uint32_t value);
    // r0..r14 of any mode (System shares User's bank); r15 is Pc().
    std::uint32_t BankedReg(Mode mode, unsigned r) const;
    void SetBankedReg(Mode mode, unsigned r, std::uint32_t value);
    std::uint32_t Cpsr() const { return cpsr_; }
    // Sets the CPSR as written, switching register banks with the mode.
    void SetCpsr(std::uint32_t value);
    // SPSR of an exception mode; User and System have none (reads 0, writes ignored).
    std::uint32_t Spsr(Mode mode) const;
    void SetSpsr(Mode mode, std::uint32_t value);
    // The address of the instruction that executes next (the one in execute,
    // else the oldest one in the pipeline, else the fetch address).
    std::uint32_t Pc() const;
    // Flushes the pipeline and fetches from address (bit 0 cleared in Thumb
    // state, bits 1:0 in ARM state).
    void SetPc(std::uint32_t address);
    // The address of the instruction in the execute stage (executing or about
    // to), or of the next instruction when the pipeline is refilling.
    std::uint32_t ExecuteAddress() const { return Pc(); }
    // The address of the next opcode fetch (the fetch-address counter).
    std::uint32_t FetchAddress() const { return fetchAddr_; }

    // ---- counters ---------------------------------------------------------
    std::uint64_t Cycles() const { return cycles_; }
    std::uint64_t Instructions() const { return instructions_; }
    std::uint64_t ExceptionsTaken() const { return exceptions_; }

    // For the board's skip over running that repeats itself (sim/target):
    // the state that decides every later cycle, without the counters and
    // the decode cache, and the counters apart. Two equal courses taken at
    // two instruction boundaries, with every input unchanged in between,
    // mean the core repeats that stretch for as long as the inputs stay.
    // Taken only while the core runs normally (the board drops its marks in
    // debug state and at system speed), so the debug-state serials are not
    // part of it.
    struct Course;
    struct Counters {
        std::uint64_t cycles = 0, instructions = 0, exceptions = 0, fetches = 0;
    };
    void TakeCourse(Course& out) const;
    bool SameCourse(const Course& c) const;
    // SameCourse's first look, inline: the boundaries of a stretch that does
    // not repeat differ in the instruction's address.
    bool SameAddress(const Course& c) const;
    Counters CountersNow() const;
    // Books `times` more repeats of a stretch that began at `start`.
    void RepeatStretch(const Counters& start, std::uint64_t times);
    // The board's skip through zeroed memory: a stretch of straight-line
    // zero opcodes (ARM ANDEQ r0, r0, r0; Thumb LSL r0, r0, #0) leaves the
    // core as it found it but for the addresses of its pipeline, so the
    // next stretch runs the same cycles `distance` bytes further on.
    // All four pipeline slots hold the zero opcode: the cheap first look.
    bool PipelineHoldsZeros() const {
        return (slots_[0].word | slots_[1].word | slots_[2].word | slots_[3].word) == 0;
    }
    // True when the course equals c with every instruction address moved
    // `distance` bytes on.
    bool SameCourseMoved(const Course& c, std::uint32_t distance) const;
    // Books `times` more stretches that began at `start`, each moving the
    // addresses `distance` bytes on.
    void SlideStretch(const Counters& start, std::uint64_t times, std::uint32_t distance);

private:
    bool SerialInUse(std::size_t slot) const;

private:
    // One stage of the pipeline: an opcode with the signals latched with it.
    struct Slot {
        std::uint32_t addr = 0;
        std::uint32_t word = 0;
        std::uint64_t serial = 0;  // fetch order, for the RESTART rules
        bool valid = false;
        bool tagged = false;   // BREAKPT latched with the fetch
        bool aborted = false;  // prefetch abort
        bool operator==(const Slot&) const = default;
    };
    // What a cycle of the current plan does when it completes.
    enum class StepKind : std::uint8_t {
        Prefetch,  // the instruction's own fetch: into the fetch latch
        Refill,    // a fetch with the execute stage empty: shifts the pipeline
        Read,      // load data into a register
        Write,
        Internal,
    };
    enum class LoadKind : std::uint8_t {
        None,
        Word,
        BlockWord,
        Byte,
        Half,
        SignedByte,
        SignedHalf,
    };
    struct Step {
        BusCycle bus;  // what the core drives for this cycle
        StepKind kind = StepKind::Internal;
        LoadKind load = LoadKind::None;
        std::uint8_t reg = 0;
        bool operator==(const Step&) const = default;
    };
    // What happens when the plan's last cycle has completed.
    struct Finish {
        bool writesPc = false;     // newPc, flush
        bool pcFromLoad = false;   // a load into r15 supplies newPc
        bool restoreCpsr = false;  // SPSR to CPSR (S bit with r15)
        bool userBank = false;     // loads land in the User bank
        bool isBlock = false;      // LDM/STM abort rules
        int thumbAfter = -1;       // BX: the new T bit
        bool raise = false;        // take exception after the plan
        Exception exception = Exception::Undefined;
        std::uint8_t baseReg = 0;
        std::uint32_t baseFinal = 0;
        std::uint32_t newPc = 0;
        std::uint32_t link = 0;  // r14 of the exception mode
        bool operator==(const Finish&) const = default;
    };

    void ChangeIrq(bool asserted);
    void ChangeFiq(bool asserted);
    void ChangeDbgrq(bool asserted);

    // pipeline and scheduling
    void Schedule();
    void ScheduleBoundary();
    void ResetPlan();
    bool BoundaryAttention() const;
    void Resample();  // an input changed at an instruction boundary
    void Execute();   // the decoded instruction, at its first cycle's completion
    void BeginInstruction();
    void EndPlan();
    void FinishPlan();
    void ClockCycle(std::uint32_t data, bool abort, bool breakpt);
    template <typename B>
    std::uint64_t RunCyclesOn(B& bus, std::uint64_t n);
    template <typename B>
    bool StepInstructionOn(B& bus, std::uint64_t maxCycles);
    template <typename B>
    std::uint64_t RunInstructionsOn(B& bus, std::uint64_t n);
    template <typename B>
    bool RunUntilOn(B& bus, std::uint32_t pc, std::uint64_t maxInstructions);
    void Flush(std::uint32_t address);
    void AdvancePipeline();
    void LatchFetch(std::uint32_t data, bool abort, bool breakpt);
    std::uint32_t SelectOpcode(std::uint32_t data, std::uint32_t address) const;
    void PushFetch(StepKind kind);
    void RebuildFetchTemplate(std::uint32_t key);
    void PushData(StepKind kind, std::uint32_t address, Mas mas, LoadKind load, std::uint8_t reg, std::uint32_t data,
                  bool seq);
    void PushInternal();
    void InitStep(Step& s, StepKind kind, CycleType type, std::uint32_t address, Mas mas, bool seq);
    void CompleteRead(const Step& s, std::uint32_t data);

    // debug
    void EnterDebug(DebugEntry reason, std::uint32_t fetchAddress);

    // exceptions
    void BeginException(Exception e, std::uint32_t link);
    void TakeException(Exception e, std::uint32_t link);

    // execute, one per class; kept out of line so that Execute() stays a
    // small dispatcher that jumps straight to them
    [[gnu::noinline]] void ExecDataProcessing(const Op& op);
    [[gnu::noinline]] void ExecMrs(const Op& op);
    [[gnu::noinline]] void ExecMsr(const Op& op);
    [[gnu::noinline]] void ExecMultiply(const Op& op);
    [[gnu::noinline]] void ExecMultiplyLong(const Op& op);
    [[gnu::noinline]] void ExecSwap(const Op& op);
    [[gnu::noinline]] void ExecBranchExchange(const Op& op);
    [[gnu::noinline]] void ExecSingleTransfer(const Op& op);
    [[gnu::noinline]] void ExecHalfwordTransfer(const Op& op);
    [[gnu::noinline]] void ExecBlockTransfer(const Op& op);
    [[gnu::noinline]] void ExecBranch(const Op& op);
    [[gnu::noinline]] void ExecThumbBlHigh(const Op& op);
    [[gnu::noinline]] void ExecThumbBlLow(const Op& op);
    [[gnu::noinline]] void ExecCoprocessorTransfer(const Op& op);
    [[gnu::noinline]] void ExecSoftwareInterrupt();
    [[gnu::noinline]] void ExecUndefined();

    bool ConditionPassed(std::uint8_t cond) const;
    std::uint32_t ReadOperand(unsigned r, std::uint32_t pcValue) const { return r == 15 ? pcValue : r_[r]; }
    std::uint32_t R15Value() const { return Current().addr + 2 * InstructionWidth(); }  // instruction address + 2u
    void WriteRegister(unsigned r, std::uint32_t value) { r_[r] = value; }              // r < 15, current bank
    // Where r (0..14) of the mode with these M bits lives, given the current mode.
    std::uint32_t* BankedPtr(std::uint32_t modeBits, unsigned r);
    const std::uint32_t* BankedPtr(std::uint32_t modeBits, unsigned r) const;
    void SwitchBank(std::uint32_t newMode);
    int SpsrIndex(std::uint32_t modeBits) const;
    void WriteCpsr(std::uint32_t value);
    std::uint32_t InstructionWidth() const { return Thumb() ? 2u : 4u; }
    const Op& Decoded(const Slot& slot);

    // registers: r_ is the current mode's view; the banks hold the rest
    std::array<std::uint32_t, 16> r_{};
    std::array<std::uint32_t, 7> userHigh_{};                   // r8..r14 User/System
    std::array<std::uint32_t, 7> fiqHigh_{};                    // r8..r14 FIQ
    std::array<std::array<std::uint32_t, 2>, 5> bankedSpLr_{};  // svc, abt, und, irq, (unused)
    std::array<std::uint32_t, 5> spsr_{};                       // fiq, svc, abt, irq, und
    std::uint32_t cpsr_ = 0;

    // pins
    bool irq_ = false, fiq_ = false, dbgrq_ = false, bigEndian_ = false;
    Coprocessor* coprocessor_ = nullptr;

    // pipeline
    // The stages live in four slots that rotate: execute, decode, the fetch
    // latch, and the instruction whose plan is running.
    std::array<Slot, 4> slots_{};
    std::uint8_t execIdx_ = 0, decodeIdx_ = 1, latchIdx_ = 2, currentIdx_ = 3;
    Slot& Exec() { return slots_[execIdx_]; }
    Slot& Decode() { return slots_[decodeIdx_]; }
    Slot& Latch() { return slots_[latchIdx_]; }
    Slot& Current() { return slots_[currentIdx_]; }
    const Slot& Exec() const { return slots_[execIdx_]; }
    const Slot& Decode() const { return slots_[decodeIdx_]; }
    const Slot& Latch() const { return slots_[latchIdx_]; }
    const Slot& Current() const { return slots_[currentIdx_]; }
    std::uint32_t fetchAddr_ = 0;
    std::uint64_t fetchSerial_ = 0;
    bool lastWasData_ = false;  // the previous cycle was a data access (next fetch is N)
    // The fetch cycle for the state, mode and system speed in fetchKey_.
    static constexpr std::uint32_t kFetchKeySystemSpeed = 1u << 8;
    static constexpr std::uint32_t kFetchKeyNone = ~0u;
    BusCycle fetchTemplate_{};
    std::uint32_t fetchKey_ = kFetchKeyNone;
    bool flushed_ = true;  // the next fetch is the first after a flush (N)

    // the current plan
    std::array<Step, 24> plan_{};
    unsigned planLen_ = 0, planPos_ = 0;
    Finish finish_{};
    bool finishUsed_ = false;  // finish_ differs from its defaults
    Finish& Fin() {
        finishUsed_ = true;
        return finish_;
    }
    bool dataAborted_ = false;      // in the current plan
    bool instructionPlan_ = false;  // the plan belongs to an instruction (counts, boundary)
    bool exceptionPlan_ = false;    // the plan is an exception entry in place of Current()
    std::uint32_t lastData_ = 0;

    // What the next instruction boundary must take before anything else
    // (an abort of the data access just made, a watchpoint hit): part of the
    // course as it stands.
    struct Boundary {
        bool pendingDataAbort = false;
        std::uint32_t dataAbortLink = 0;
        bool pendingWatchpoint = false;
        bool operator==(const Boundary&) const = default;
    };
    Boundary boundary_;

    // debug state
    CoreState state_ = CoreState::Running;
    DebugEntry entryReason_ = DebugEntry::None;
    std::uint64_t taggedSerial_ = 0;       // T: last tagged fetch in debug state (0 = none)
    std::uint64_t systemSpeedSerial_ = 0;  // S

    // counters
    std::uint64_t cycles_ = 0;
    std::uint64_t instructions_ = 0;
    std::uint64_t exceptions_ = 0;     // exception entries
    bool completedSinceStep_ = false;  // an instruction or entry completed since StepInstruction last returned true

    ArmDecodeCache armCache_;  // decoded ARM words, by value

public:
    // Every member above but the counters, the cache and the debug-state
    // serials (T, S); fetch serials as distances from the next fetch. Keep it
    // complete when state is added.
    struct Course {
        std::array<std::uint32_t, 16> r{};
        std::array<std::uint32_t, 7> userHigh{}, fiqHigh{};
        std::array<std::array<std::uint32_t, 2>, 5> bankedSpLr{};
        std::array<std::uint32_t, 5> spsr{};
        std::uint32_t cpsr = 0;
        bool irq = false, fiq = false, dbgrq = false, bigEndian = false;
        std::array<Slot, 4> slots{};
        std::uint8_t execIdx = 0, decodeIdx = 0, latchIdx = 0, currentIdx = 0;
        std::uint32_t fetchAddr = 0;
        bool lastWasData = false;
        BusCycle fetchTemplate{};
        std::uint32_t fetchKey = 0;
        bool flushed = false;
        std::array<Step, 24> plan{};
        unsigned planLen = 0, planPos = 0;
        Finish finish{};
        bool finishUsed = false, dataAborted = false, instructionPlan = false, exceptionPlan = false;
        std::uint32_t lastData = 0;
        Boundary boundary{};
        CoreState state = CoreState::Running;
        DebugEntry entryReason = DebugEntry::None;
        bool completedSinceStep = false;
        bool operator==(const Course&) const = default;
    };
};

inline bool Arm7tdmi::SameAddress(const Course& c) const { return Current().addr == c.slots[c.currentIdx].addr; }

}  // namespace sim
