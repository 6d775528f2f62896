// Every corpus program on the simulated core and on Unicorn in lockstep:
// after each instruction the registers of the current mode, CPSR, SPSR and
// the data the instruction wrote must agree; at the end every bank of every
// mode and the whole RAM. Where the ARM7TDMI and Unicorn's model differ on
// purpose (see KnownDifference), the test checks the ARM7TDMI's rule for
// that instruction and carries our result over to Unicorn. Unicorn has no
// debug comms channel: MRC/MCR to coprocessor 14 are not stepped on it at
// all; our result is checked against the EmbeddedICE and carried over.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "firmware/known_values.h"
#include "tests/sim/diff_unicorn/unicorn_model.h"

namespace fwtest {
namespace {

constexpr std::uint64_t kBudget = 3'000'000;         // instructions per ending program
constexpr std::uint64_t kSpinSteps = 20'000;         // instructions compared of a spinning one
constexpr std::uint32_t kPsrCompared = 0xF00000FFu;  // NZCV, I, F, T, mode (no A/E bits on v4T)
constexpr std::uint32_t kPsrNoCV = 0xC00000FFu;
constexpr std::uint32_t kModeMask = 0x1F;
constexpr std::uint32_t kUndefinedVector = 0x04, kSwiVector = 0x08, kPrefetchAbortVector = 0x0C,
                        kDataAbortVector = 0x10, kIrqVector = 0x18;

// Instruction classes where ARM7TDMI silicon and Unicorn's model part ways.
enum class KnownDifference {
    None,
    StorePc,           // STR/STM of r15 stores address + 12 (Unicorn + 8)
    ShiftedR15,        // r15 operand of a register-shifted data-processing op reads + 12
    MisalignedLoad,    // LDR word from A with A[1:0] != 0 rotates the aligned word
    MisalignedStore,   // STR word to A with A[1:0] != 0 writes the aligned word
    MultiplyFlags,     // MULS/MLAS/long S forms: C (and V) meaningless on ARMv4
    PsrReservedBits,   // MRS: Unicorn shows the A and E bits of later architectures
    BaseUpdatedAbort,  // an aborted LDR/STR still writes its base back (Unicorn restores it)
    CommsChannel,      // MRC/MCR p14: the EmbeddedICE's comms channel (Unicorn has none)
};

const char* Describe(KnownDifference k) {
    switch (k) {
        case KnownDifference::StorePc: return "STR/STM of the PC stores address + 12";
        case KnownDifference::ShiftedR15: return "register-shifted r15 operand reads address + 12";
        case KnownDifference::MisalignedLoad: return "misaligned LDR rotates the aligned word";
        case KnownDifference::MisalignedStore: return "misaligned STR writes the aligned word";
        case KnownDifference::MultiplyFlags: return "multiply leaves C/V meaningless";
        case KnownDifference::PsrReservedBits: return "MRS: Unicorn's A/E bits";
        case KnownDifference::BaseUpdatedAbort: return "aborted LDR/STR writes its base back";
        case KnownDifference::CommsChannel: return "MRC/MCR p14 comms channel (not on Unicorn)";
        default: return "";
    }
}

// Instruction encodings the classifier recognises (ARM state).
constexpr std::uint32_t kSingleTransferMask = 0x0C000000, kSingleTransfer = 0x04000000;
constexpr std::uint32_t kLoadBit = 1u << 20, kByteBit = 1u << 22;
constexpr std::uint32_t kBlockMask = 0x0E000000, kBlock = 0x08000000;
constexpr std::uint32_t kRegShiftMask = 0x0E000090, kRegShift = 0x00000010;
constexpr std::uint32_t kMiscMask = 0x0D900000, kMisc = 0x01000000;  // opcode 10xx, S = 0
constexpr std::uint32_t kMulMask = 0x0F0000F0, kMul = 0x00000090, kSBit = 1u << 20;
constexpr std::uint32_t kMulLongMask = 0x0F8000F0, kMulLong = 0x00800090;
constexpr std::uint16_t kThumbMulMask = 0xFFC0, kThumbMul = 0x4340;                  // MULS Rd, Rs
constexpr std::uint32_t kMrsMask = 0x0FBF0FFF, kMrs = 0x010F0000;                    // MRS Rd, CPSR/SPSR
constexpr std::uint32_t kUnicornExtraPsrBits = 0x00000300;                           // A, E
constexpr std::uint16_t kThumbBlMask = 0xF800, kThumbBlHigh = 0xF000;                // BL, first half
constexpr std::uint32_t kCp14TransferMask = 0x0F000F10, kCp14Transfer = 0x0E000E10;  // MRC/MCR p14
constexpr std::uint32_t kCpCrnShift = 16, kCpCrnMask = 0xF, kCpCommsCtrl = 0, kCpCommsData = 1;

constexpr std::uint32_t kPreIndexBit = 1u << 24, kUpBit = 1u << 23, kWritebackBit = 1u << 21;
constexpr std::uint32_t kRegisterOffsetBit = 1u << 25, kOffset12Mask = 0xFFF;

KnownDifference Classify(std::uint32_t word, bool thumb, bool dataAbort, const std::vector<Access>& ours) {
    if (!thumb && (word & kCp14TransferMask) == kCp14Transfer) return KnownDifference::CommsChannel;
    if (dataAbort && !thumb && (word & kSingleTransferMask) == kSingleTransfer &&
        (!(word & kPreIndexBit) || (word & kWritebackBit)))
        return KnownDifference::BaseUpdatedAbort;
    if (thumb) {
        return (word & kThumbMulMask) == kThumbMul ? KnownDifference::MultiplyFlags : KnownDifference::None;
    }
    const unsigned rd = (word >> 12) & 0xF, rn = (word >> 16) & 0xF, rm = word & 0xF;
    if ((word & kSingleTransferMask) == kSingleTransfer) {
        if (!(word & kLoadBit) && rd == 15) return KnownDifference::StorePc;
        if (!(word & kByteBit)) {
            for (const Access& a : ours) {
                if (a.size == 4 && (a.address & 3) != 0)
                    return (word & kLoadBit) ? KnownDifference::MisalignedLoad : KnownDifference::MisalignedStore;
            }
        }
    }
    if ((word & kBlockMask) == kBlock && !(word & kLoadBit) && (word & 0x8000)) return KnownDifference::StorePc;
    // Data processing with a register-specified shift; the TST..CMN opcodes
    // without S are the miscellaneous space (BX, MRS, MSR), not data processing.
    const bool misc = (word & kMiscMask) == kMisc;
    if ((word & kRegShiftMask) == kRegShift && !misc && (rn == 15 || rm == 15)) return KnownDifference::ShiftedR15;
    if (((word & kMulMask) == kMul || (word & kMulLongMask) == kMulLong) && (word & kSBit))
        return KnownDifference::MultiplyFlags;
    if ((word & kMrsMask) == kMrs) return KnownDifference::PsrReservedBits;
    return KnownDifference::None;
}

bool HasSpsr(std::uint32_t cpsr) {
    const std::uint32_t m = cpsr & kModeMask;
    return m != FW_MODE_USR && m != FW_MODE_SYS;
}

std::uint32_t Ror(std::uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

class Lockstep {
public:
    explicit Lockstep(const CorpusEntry& e) : entry_(e) {}

    // Runs the program; returns "" or the first divergence.
    std::string Run() {
        if (std::string err = sim_.Load(entry_); !err.empty()) return err;
        if (std::string err = uc_.Open(entry_.bigEndian, FW_RAM_SIZE); !err.empty()) return "Unicorn: " + err;
        std::vector<std::uint8_t> ram(FW_RAM_SIZE);
        sim_.memory.PeekBytes(0, ram);
        uc_.WriteMemory(0, ram);
        // Both start from reset: SVC mode, ARM state, interrupts masked.
        uc_.SetCpsr((uc_.Cpsr() & ~kPsrCompared) | (sim_.core.Cpsr() & kPsrCompared));
        uc_.SetReg(15, sim_.core.Pc());

        const std::uint64_t budget = entry_.spins ? kSpinSteps : kBudget;
        for (steps_ = 0; steps_ < budget; ++steps_) {
            if (sim_.AtDone()) break;
            if (std::string err = StepBoth(); !err.empty()) return err;
        }
        if (!entry_.spins && !sim_.AtDone())
            return "did not reach the end marker in " + std::to_string(budget) + " instructions";
        if (!entry_.spins && uc_.Reg(15) != FW_DONE_ADDR)
            return "Unicorn is not at the end marker: " + Hex(uc_.Reg(15));
        if (std::string err = CompareBanks(); !err.empty()) return entry_.name + ": at the end, " + err;
        return CompareAllRam();
    }

    std::uint64_t steps() const { return steps_; }
    const std::map<KnownDifference, unsigned>& around() const { return around_; }

private:
    std::string Where(std::uint32_t pc, std::uint32_t word) const {
        std::ostringstream s;
        s << entry_.name << ": instruction " << steps_ << " at " << Hex(pc) << " (" << Hex(word) << "): ";
        return s.str();
    }

    std::string StepBoth() {
        // A debugger takes every word a program sends over the comms
        // channel, so that the comms programs run on past their first word.
        std::uint32_t sent = 0;
        sim_.TakeCommsWord(&sent);
        const std::uint32_t pc = sim_.core.Pc();
        const bool thumb = sim_.core.Thumb();
        std::uint32_t word = 0;
        if (thumb) {
            std::uint16_t h = 0;
            sim_.memory.Peek16(pc, h);
            word = h;
        } else {
            sim_.memory.Peek32(pc, word);
        }
        const std::uint64_t instructionsBefore = sim_.core.Instructions();
        const std::uint32_t cpsrBefore = sim_.core.Cpsr();
        sim_.bus.Clear();
        if (!sim_.Step()) return Where(pc, word) + "the simulated core stopped";
        // The ARM7TDMI runs the halves of a Thumb BL as two instructions;
        // Unicorn runs the pair as one (unless it straddles its page).
        const bool blPair = thumb && (word & kThumbBlMask) == kThumbBlHigh;
        if (blPair && sim_.core.Pc() == pc + 2 && !sim_.Step()) return Where(pc, word) + "the simulated core stopped";

        std::vector<Access> ours;
        for (const Access& a : sim_.bus.Log()) {
            if (a.type == sim::CycleType::Write)
                ours.push_back(a);
            else if (a.address - IRQ_TIMER_BASE < IRQ_TIMER_WINDOW)
                uc_.deviceReads.push_back(a);
        }
        std::vector<Access> theirs;
        const bool comms = !thumb && (word & kCp14TransferMask) == kCp14Transfer;
        if (sim_.core.Instructions() != instructionsBefore && !comms) {
            if (std::string err = StepUnicorn(); !err.empty()) return Where(pc, word) + err;
            if (blPair && uc_.Reg(15) == pc + 2) {
                if (std::string err = StepUnicorn(); !err.empty()) return Where(pc, word) + err;
            }
            theirs = uc_.Writes();
            // Aborts: ours enters the vector at the boundary after the
            // instruction (data) or when the aborted fetch reaches execute
            // (prefetch); Unicorn reports them with the access.
            for (std::uint32_t vector : {kDataAbortVector, kPrefetchAbortVector}) {
                if (uc_.Reg(15) == vector && sim_.core.Pc() != vector && !sim_.Step())
                    return Where(pc, word) + "the simulated core stopped";
            }
            // And the other way round: ours took the prefetch abort within
            // the step that jumped, Unicorn has still to try the target.
            if (sim_.core.Pc() == kPrefetchAbortVector && uc_.Reg(15) != kPrefetchAbortVector) {
                if (std::string err = StepUnicorn(); !err.empty()) return Where(pc, word) + err;
            }
        }
        // Unicorn has no IRQ input. When ours took the interrupt in this
        // step, Unicorn gets the architectural entry from its own state.
        if (sim_.core.Pc() == kIrqVector && (sim_.core.Cpsr() & kModeMask) == FW_MODE_IRQ &&
            !(uc_.Reg(15) == kIrqVector && (uc_.Cpsr() & kModeMask) == FW_MODE_IRQ)) {
            EnterException(FW_MODE_IRQ, kIrqVector, uc_.Reg(15) + 4);
        }
        uc_.deviceReads.clear();
        if (!uc_.deviceMismatches.empty()) return Where(pc, word) + uc_.deviceMismatches.front();

        std::string diff = Compare(ours, theirs);
        // A mode change is where banking goes wrong: then every bank is compared.
        if (diff.empty() && (sim_.core.Cpsr() & kModeMask) != (cpsrBefore & kModeMask)) diff = CompareBanks();
        if (diff.empty()) return "";
        const bool dataAbort = sim_.core.Pc() == kDataAbortVector && (sim_.core.Cpsr() & kModeMask) == FW_MODE_ABT;
        const KnownDifference k = Classify(word, thumb, dataAbort, sim_.bus.Log());
        if (k == KnownDifference::None) return Where(pc, word) + diff;
        if (std::string err = CheckKnown(k, word, ours, theirs); !err.empty())
            return Where(pc, word) + Describe(k) + ": " + err + " (" + diff + ")";
        ++around_[k];
        CarryOver(ours);
        return "";
    }

    // One instruction on Unicorn, with the exception entries it leaves to us.
    std::string StepUnicorn() {
        switch (uc_.Step()) {
            case UnicornModel::Outcome::Executed: return "";
            case UnicornModel::Outcome::SoftwareInterrupt:
                EnterException(FW_MODE_SVC, kSwiVector, uc_.Reg(15));
                return "";
            case UnicornModel::Outcome::Undefined:
                EnterException(FW_MODE_UND, kUndefinedVector, uc_.Reg(15) + (uc_.Thumb() ? 2 : 4));
                return "";
            case UnicornModel::Outcome::DataAbort:
                EnterException(FW_MODE_ABT, kDataAbortVector, uc_.Reg(15) + 8);
                return "";
            case UnicornModel::Outcome::PrefetchAbort:
                EnterException(FW_MODE_ABT, kPrefetchAbortVector, uc_.Reg(15) + 4);
                return "";
            case UnicornModel::Outcome::Failed: break;
        }
        return "Unicorn failed: " + uc_.LastError();
    }

    // The exception entry Unicorn leaves to its host, by the ARMv4T rules.
    void EnterException(std::uint32_t mode, std::uint32_t vector, std::uint32_t link) {
        const std::uint32_t old = uc_.Cpsr();
        std::uint32_t next = (old & ~(kModeMask | FW_PSR_T)) | mode | FW_PSR_I;
        uc_.SetCpsr(next);
        uc_.SetSpsr(old);
        uc_.SetReg(14, link);
        uc_.SetReg(15, vector);
    }

    std::string Compare(const std::vector<Access>& ours, const std::vector<Access>& theirs) {
        std::ostringstream s;
        for (unsigned r = 0; r < 16; ++r) {
            const std::uint32_t a = r == 15 ? sim_.core.Pc() : sim_.core.Reg(r);
            const std::uint32_t b = uc_.Reg(r);
            if (a != b) s << "r" << r << " ours " << Hex(a) << " Unicorn " << Hex(b) << "; ";
        }
        const std::uint32_t ca = sim_.core.Cpsr() & kPsrCompared, cb = uc_.Cpsr() & kPsrCompared;
        if (ca != cb) s << "CPSR ours " << Hex(ca) << " Unicorn " << Hex(cb) << "; ";
        if (ca == cb && HasSpsr(ca)) {
            const auto mode = static_cast<sim::Mode>(ca & kModeMask);
            const std::uint32_t sa = sim_.core.Spsr(mode) & kPsrCompared;
            const std::uint32_t sb = uc_.Spsr() & kPsrCompared;
            if (sa != sb) s << "SPSR ours " << Hex(sa) << " Unicorn " << Hex(sb) << "; ";
        }
        if (ours != theirs) {
            s << "writes ours {";
            for (const Access& a : ours) s << Hex(a.address) << "/" << a.size << "=" << Hex(a.value) << " ";
            s << "} Unicorn {";
            for (const Access& a : theirs) s << Hex(a.address) << "/" << a.size << "=" << Hex(a.value) << " ";
            s << "}; ";
        }
        for (const Access& a : ours) {
            if (a.address - IRQ_TIMER_BASE < IRQ_TIMER_WINDOW) continue;
            const std::uint32_t base = a.address & ~3u;
            std::vector<std::uint8_t> mine(4);
            sim_.memory.PeekBytes(base, mine);
            if (mine != uc_.ReadMemory(base, 4)) s << "memory at " << Hex(base) << " differs; ";
        }
        return s.str();
    }

    std::string CheckKnown(KnownDifference k, std::uint32_t instruction, const std::vector<Access>& ours,
                           const std::vector<Access>& theirs) {
        switch (k) {
            case KnownDifference::StorePc: {
                // The same stores, the PC's word one instruction further on.
                if (ours.size() != theirs.size()) return "different number of stores";
                const Access& a = ours.back();
                const Access& b = theirs.back();
                if (a.address != b.address || a.value != b.value + 4)
                    return "PC word " + Hex(a.value) + ", expected " + Hex(b.value + 4);
                return "";
            }
            case KnownDifference::MisalignedLoad: {
                for (const Access& a : sim_.bus.Log()) {
                    if (a.size != 4 || (a.address & 3) == 0) continue;
                    const auto bytes = uc_.ReadMemory(a.address & ~3u, 4);
                    std::uint32_t word = 0;
                    for (unsigned i = 0; i < 4; ++i) {
                        const unsigned lane = entry_.bigEndian ? 3 - i : i;
                        word |= std::uint32_t(bytes[i]) << (8 * lane);
                    }
                    // The addressed byte takes the place of byte 0 of the word.
                    const unsigned shift = 8 * (a.address & 3);
                    const std::uint32_t want = Ror(word, entry_.bigEndian ? 32 - shift : shift);
                    const unsigned rd = (instruction >> 12) & 0xF;
                    if (rd == 15 || sim_.core.Reg(rd) == want) return "";
                    return "r" + std::to_string(rd) + " " + Hex(sim_.core.Reg(rd)) + ", the rotated word is " +
                           Hex(want);
                }
                return "no misaligned read on the bus";
            }
            case KnownDifference::MisalignedStore: {
                for (const Access& a : ours) {
                    if ((a.address & 3) == 0) continue;
                    if (sim_.memory.Word(a.address & ~3u) != a.value)
                        return "aligned word " + Hex(sim_.memory.Word(a.address & ~3u)) + " not " + Hex(a.value);
                    return "";
                }
                return "no misaligned write on the bus";
            }
            case KnownDifference::PsrReservedBits: {
                const unsigned rd = (instruction >> 12) & 0xF;
                for (unsigned r = 0; r < 16; ++r) {
                    const std::uint32_t a = r == 15 ? sim_.core.Pc() : sim_.core.Reg(r);
                    const std::uint32_t b = uc_.Reg(r) & (r == rd ? ~kUnicornExtraPsrBits : ~0u);
                    if (a != b) return "r" + std::to_string(r) + " differs beyond those bits";
                }
                return "";
            }
            case KnownDifference::BaseUpdatedAbort: {
                const unsigned rn = (instruction >> 16) & 0xF;
                if (instruction & kRegisterOffsetBit) return "register offsets are not modelled here";
                const std::uint32_t offset = instruction & kOffset12Mask;
                const std::uint32_t updated = (instruction & kUpBit) ? uc_.Reg(rn) + offset : uc_.Reg(rn) - offset;
                if (sim_.core.Reg(rn) != updated)
                    return "base r" + std::to_string(rn) + " " + Hex(sim_.core.Reg(rn)) + ", written back it is " +
                           Hex(updated);
                for (unsigned r = 0; r < 16; ++r) {
                    const std::uint32_t a = r == 15 ? sim_.core.Pc() : sim_.core.Reg(r);
                    if (r != rn && a != uc_.Reg(r)) return "r" + std::to_string(r) + " differs";
                }
                return "";
            }
            case KnownDifference::MultiplyFlags: {
                // Registers, N, Z and the control bits must still agree.
                for (unsigned r = 0; r < 16; ++r) {
                    const std::uint32_t a = r == 15 ? sim_.core.Pc() : sim_.core.Reg(r);
                    if (a != uc_.Reg(r)) return "r" + std::to_string(r) + " differs";
                }
                if ((sim_.core.Cpsr() & kPsrNoCV) != (uc_.Cpsr() & kPsrNoCV)) return "N, Z or control bits differ";
                return "";
            }
            case KnownDifference::CommsChannel: {
                // Unicorn did not step: ours advanced by one instruction without a
                // trap, changed nothing but the destination, and moved the word
                // the EmbeddedICE shows.
                const bool load = (instruction & kLoadBit) != 0;
                const unsigned rd = (instruction >> 12) & 0xF;
                const unsigned crn = (instruction >> kCpCrnShift) & kCpCrnMask;
                if ((sim_.core.Cpsr() & kModeMask) != (uc_.Cpsr() & kModeMask)) return "our core trapped";
                if (sim_.core.Pc() != uc_.Reg(15) + 4) return "our core did not go on to the next instruction";
                for (unsigned r = 0; r < 15; ++r)
                    if (!(load && r == rd) && sim_.core.Reg(r) != uc_.Reg(r))
                        return "r" + std::to_string(r) + " changed";
                if (load && crn == kCpCommsCtrl && rd != 15 &&
                    sim_.core.Reg(rd) != sim_.ice.ReadRegister(sim::kIceCommsCtrl, {}))
                    return "r" + std::to_string(rd) + " is not the comms control register";
                if (!load && crn == kCpCommsData && sim_.ice.ReadRegister(sim::kIceCommsData, {}) != uc_.Reg(rd))
                    return "the comms data register does not hold r" + std::to_string(rd);
                if (!ours.empty() || !theirs.empty()) return "a memory write";
                return "";
            }
            case KnownDifference::ShiftedR15:
                // Only the destination may differ; its ARM7TDMI value is checked
                // by the arm7_quirks result (tests/sim/firmware).
                for (unsigned r = 0; r < 16; ++r) {
                    const std::uint32_t a = r == 15 ? sim_.core.Pc() : sim_.core.Reg(r);
                    if (r != ((instruction >> 12) & 0xF) && a != uc_.Reg(r))
                        return "r" + std::to_string(r) + " differs";
                }
                return "";
            default: return "unhandled";
        }
    }

    // Unicorn continues from our registers, flags and written memory.
    void CarryOver(const std::vector<Access>& ours) {
        for (unsigned r = 0; r < 15; ++r) uc_.SetReg(r, sim_.core.Reg(r));
        uc_.SetCpsr((uc_.Cpsr() & ~kPsrCompared) | (sim_.core.Cpsr() & kPsrCompared));
        uc_.SetReg(15, sim_.core.Pc());
        for (const Access& a : ours) {
            const std::uint32_t base = a.address & ~3u;
            std::vector<std::uint8_t> bytes(8);
            sim_.memory.PeekBytes(base, bytes);
            uc_.WriteMemory(base, bytes);
        }
    }

    // r8-r14 and the SPSR of every mode (Unicorn shows only the current
    // mode's, so it is switched through each and back).
    std::string CompareBanks() {
        using sim::Mode;
        const std::uint32_t keep = uc_.Cpsr();
        std::string diff;
        for (Mode m : {Mode::System, Mode::Fiq, Mode::Irq, Mode::Supervisor, Mode::Abort, Mode::Undefined}) {
            const auto bits = static_cast<std::uint32_t>(m);
            uc_.SetCpsr((keep & ~kModeMask) | bits);
            for (unsigned r = 8; r < 15 && diff.empty(); ++r) {
                if (sim_.core.BankedReg(m, r) != uc_.Reg(r))
                    diff = "mode " + Hex(bits) + " r" + std::to_string(r) + " ours " + Hex(sim_.core.BankedReg(m, r)) +
                           " Unicorn " + Hex(uc_.Reg(r));
            }
            if (diff.empty() && HasSpsr(bits) && (sim_.core.Spsr(m) & kPsrCompared) != (uc_.Spsr() & kPsrCompared))
                diff = "SPSR of mode " + Hex(bits) + " ours " + Hex(sim_.core.Spsr(m)) + " Unicorn " + Hex(uc_.Spsr());
            if (!diff.empty()) break;
        }
        uc_.SetCpsr(keep);
        return diff;
    }

    std::string CompareAllRam() {
        std::vector<std::uint8_t> mine(FW_RAM_SIZE);
        sim_.memory.PeekBytes(0, mine);
        const auto theirs = uc_.ReadMemory(0, FW_RAM_SIZE);
        for (std::uint32_t i = 0; i < FW_RAM_SIZE; ++i)
            if (mine[i] != theirs[i])
                return entry_.name + ": at the end, RAM byte " + Hex(i) + " ours " + Hex(mine[i]) + " Unicorn " +
                       Hex(theirs[i]);
        return "";
    }

    CorpusEntry entry_;
    SimRunner sim_;
    UnicornModel uc_;
    std::uint64_t steps_ = 0;
    std::map<KnownDifference, unsigned> around_;
};

class UnicornLockstep : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(UnicornLockstep, AgreesAfterEveryInstruction) {
    const CorpusEntry& e = GetParam();
    Lockstep run(e);
    const std::string divergence = run.Run();
    std::string around;
    for (const auto& [k, n] : run.around())
        around += std::string(around.empty() ? "" : ", ") + Describe(k) + " x" + std::to_string(n);
    std::printf("unicorn lockstep: %-22s %8llu instructions%s%s%s\n", e.name.c_str(),
                static_cast<unsigned long long>(run.steps()), e.spins ? " (spins: first part)" : "",
                around.empty() ? "" : "; compared around: ", around.c_str());
    EXPECT_EQ(divergence, "");
}

std::string Name(const ::testing::TestParamInfo<CorpusEntry>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Corpus, UnicornLockstep, ::testing::ValuesIn(ReadCorpus()), Name);

bool Exists(const std::string& file) {
    FILE* f = std::fopen(FirmwarePath(file).c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

// Every program is in the lockstep run above (the suite is made from the
// same list); unprivileged ones also run under qemu-arm (tests/sim/diff_qemu).
TEST(UnicornCoverage, EveryProgramIsBuiltForTheModelsThatCoverIt) {
    const auto corpus = ReadCorpus();
    EXPECT_GE(corpus.size(), 30u);
    std::printf("%-22s %-26s %s\n", "program", "unicorn", "qemu-arm");
    for (const CorpusEntry& e : corpus) {
        EXPECT_TRUE(Exists(e.name + ".elf") && Exists(e.name + ".bin")) << e.name;
        const bool qemu = !e.privileged && !e.spins;
        if (qemu) {
            EXPECT_TRUE(Exists(e.name + "-linux.elf")) << e.name;
        }
        std::printf("%-22s %-26s %s\n", e.name.c_str(), e.spins ? "lockstep, first 20000" : "lockstep to the end",
                    qemu ? "result block" : "-");
    }
}

}  // namespace
}  // namespace fwtest
