// Execute stage, datapath instructions: data processing, PSR transfer,
// multiplies. Each runs when its first cycle (the prefetch) completes and
// appends the rest of its cycles to the plan.
#include <array>

#include "sim/cpu/alu.h"
#include "sim/cpu/arm7tdmi.h"

namespace sim {

namespace {

// For each condition code, the NZCV values (bit 3 N ... bit 0 V) it passes.
constexpr std::array<std::uint16_t, 16> kConditionTable = [] {
    std::array<std::uint16_t, 16> t{};
    for (unsigned f = 0; f < 16; ++f) {
        const bool n = f & 8, z = f & 4, c = f & 2, v = f & 1;
        const bool pass[16] = {
            z,             // EQ
            !z,            // NE
            c,             // CS
            !c,            // CC
            n,             // MI
            !n,            // PL
            v,             // VS
            !v,            // VC
            c && !z,       // HI
            !c || z,       // LS
            n == v,        // GE
            n != v,        // LT
            !z && n == v,  // GT
            z || n != v,   // LE
            true,          // AL
            false,         // NV: never executes on ARMv4
        };
        for (unsigned cond = 0; cond < 16; ++cond)
            if (pass[cond]) t[cond] = static_cast<std::uint16_t>(t[cond] | (1u << f));
    }
    return t;
}();

// Every Thumb halfword decoded once, on first use (out of line, so the
// one-time set-up stays out of the execute path). Static storage without a
// destructor: a core still clocked while the program's static objects are
// torn down (a library's unload steps at process exit park the TAP) finds
// its table in place.
[[gnu::noinline]] const Op* ThumbTable() {
    static Op table[0x10000];
    static const bool built = [] {
        for (unsigned h = 0; h < 0x10000; ++h) table[h] = DecodeThumb(static_cast<std::uint16_t>(h));
        return true;
    }();
    (void)built;
    return table;
}

const Op& ThumbDecoded(std::uint16_t half) { return ThumbTable()[half]; }

// A miss in the ARM decode cache, kept out of the execute path.
[[gnu::noinline]] void DecodeArmInto(Op& op, std::uint32_t word) { op = DecodeArm(word); }

}  // namespace

// Decoding happens as the instruction enters execute; the ARM words are
// cached by value, so the cache never needs invalidating.
[[gnu::always_inline]] inline const Op& Arm7tdmi::Decoded(const Slot& slot) {
    if (Thumb()) return ThumbDecoded(static_cast<std::uint16_t>(slot.word));
    ArmDecodeCache::Entry& e = armCache_.For(slot.word);
    if (!e.valid || e.word != slot.word) {
        e.word = slot.word;
        DecodeArmInto(e.op, slot.word);
        e.valid = true;
    }
    return e.op;
}

[[gnu::always_inline]] inline bool Arm7tdmi::ConditionPassed(std::uint8_t cond) const {
    return (kConditionTable[cond & 0xF] >> (cpsr_ >> 28)) & 1;
}

void Arm7tdmi::Execute() {
    const Op& op = Decoded(Current());
    if (!ConditionPassed(op.cond)) return;  // 1S: the prefetch was all
    switch (op.cls) {
        case OpClass::DataProcessing: ExecDataProcessing(op); break;
        case OpClass::Mrs: ExecMrs(op); break;
        case OpClass::Msr: ExecMsr(op); break;
        case OpClass::Multiply: ExecMultiply(op); break;
        case OpClass::MultiplyLong: ExecMultiplyLong(op); break;
        case OpClass::Swap: ExecSwap(op); break;
        case OpClass::BranchExchange: ExecBranchExchange(op); break;
        case OpClass::SingleTransfer: ExecSingleTransfer(op); break;
        case OpClass::HalfwordTransfer: ExecHalfwordTransfer(op); break;
        case OpClass::BlockTransfer: ExecBlockTransfer(op); break;
        case OpClass::Branch: ExecBranch(op); break;
        case OpClass::ThumbBlHigh: ExecThumbBlHigh(op); break;
        case OpClass::ThumbBlLow: ExecThumbBlLow(op); break;
        case OpClass::SoftwareInterrupt: ExecSoftwareInterrupt(); break;
        case OpClass::CoprocessorTransfer: ExecCoprocessorTransfer(op); break;
        case OpClass::Undefined: ExecUndefined(); break;
    }
}

void Arm7tdmi::ExecSoftwareInterrupt() {
    // 2S + 1N: the prefetch, then the refill at the vector
    Fin().raise = true;
    Fin().exception = Exception::SoftwareInterrupt;
    Fin().link = Current().addr + InstructionWidth();
}

void Arm7tdmi::ExecUndefined() {
    // 2S + 1I + 1N: no coprocessor answers, the core traps
    PushInternal();
    Fin().raise = true;
    Fin().exception = Exception::Undefined;
    Fin().link = Current().addr + InstructionWidth();
}

void Arm7tdmi::ExecDataProcessing(const Op& op) {
    // A register-specified shift reads its operands in a second cycle, by
    // which time r15 has advanced one more instruction.
    const std::uint32_t pc = R15Value() + (op.regShift ? InstructionWidth() : 0);
    const bool carryIn = psr::C(cpsr_);
    std::uint32_t rn = ReadOperand(op.rn, pc);
    if (op.rn == 15 && op.pcWordAligned) rn &= ~2u;

    alu::Shifted op2{};
    if (op.immediate) {
        op2 = {op.imm, op.immCarryOut ? (op.imm >> 31) != 0 : carryIn};
    } else if (!op.regShift && op.shiftImm == 0 && op.shiftType == kLsl) {
        op2 = {ReadOperand(op.rm, pc), carryIn};  // the plain register operand
    } else if (op.regShift) {
        PushInternal();
        op2 = alu::ShiftRegister(ReadOperand(op.rm, pc), op.shiftType, ReadOperand(op.rs, pc) & 0xFF, carryIn);
    } else {
        op2 = alu::ShiftImmediate(ReadOperand(op.rm, pc), op.shiftType, op.shiftImm, carryIn);
    }

    alu::Result r{0, op2.carry, psr::V(cpsr_)};
    bool logical = false;
    switch (op.opcode) {
        case kAnd:
        case kTst:
            r.value = rn & op2.value;
            logical = true;
            break;
        case kEor:
        case kTeq:
            r.value = rn ^ op2.value;
            logical = true;
            break;
        case kSub:
        case kCmp: r = alu::Sub(rn, op2.value, true); break;
        case kRsb: r = alu::Sub(op2.value, rn, true); break;
        case kAdd:
        case kCmn: r = alu::Add(rn, op2.value, false); break;
        case kAdc: r = alu::Add(rn, op2.value, carryIn); break;
        case kSbc: r = alu::Sub(rn, op2.value, carryIn); break;
        case kRsc: r = alu::Sub(op2.value, rn, carryIn); break;
        case kOrr:
            r.value = rn | op2.value;
            logical = true;
            break;
        case kMov:
            r.value = op2.value;
            logical = true;
            break;
        case kBic:
            r.value = rn & ~op2.value;
            logical = true;
            break;
        default:
            r.value = ~op2.value;
            logical = true;
            break;  // MVN
    }
    if (logical) {
        r.carry = op2.carry;
        r.overflow = psr::V(cpsr_);
    }
    const bool test = op.opcode >= kTst && op.opcode <= kCmn;

    if (op.setFlags && op.rd == 15) {
        // With r15 as destination the S bit moves the SPSR into the CPSR
        // (also for TSTP-style compares, which do not write the PC).
        Fin().restoreCpsr = true;
    } else if (op.setFlags) {
        cpsr_ = psr::WithNzcv(cpsr_, (r.value >> 31) != 0, r.value == 0, r.carry, r.overflow);
    }
    if (test) return;
    if (op.rd == 15) {
        Fin().writesPc = true;
        Fin().newPc = r.value;
    } else {
        WriteRegister(op.rd, r.value);
    }
}

void Arm7tdmi::ExecMrs(const Op& op) {
    // MRS of the SPSR in User or System mode (which have none) reads the CPSR.
    const int i = SpsrIndex(psr::ModeBits(cpsr_));
    const std::uint32_t v = (op.spsr && i >= 0) ? spsr_[i] : cpsr_;
    if (op.rd != 15) WriteRegister(op.rd, v);  // r15 as destination: ignored
}

void Arm7tdmi::ExecMsr(const Op& op) {
    const std::uint32_t value = op.immediate ? op.imm : ReadOperand(op.rm, R15Value());
    std::uint32_t mask = 0;
    if (op.fieldMask & 1) mask |= psr::kFieldControl;
    if (op.fieldMask & 2) mask |= psr::kFieldExtension;
    if (op.fieldMask & 4) mask |= psr::kFieldStatus;
    if (op.fieldMask & 8) mask |= psr::kFieldFlags;
    const bool user = psr::ModeBits(cpsr_) == static_cast<std::uint32_t>(Mode::User);
    if (op.spsr) {
        const int i = SpsrIndex(psr::ModeBits(cpsr_));
        if (i >= 0) spsr_[i] = (spsr_[i] & ~mask) | (value & mask);
        return;
    }
    // User mode may change only the flags, except in debug state: there the
    // ARM7TDMI allows a mode change from any mode into any other, which is
    // how a debugger reaches the banked registers of a program stopped in
    // User mode. The T bit is not writable by MSR: state changes go through
    // BX or an exception return.
    if (user && !InDebug()) mask &= psr::kFieldFlags;
    mask &= ~psr::kT;
    WriteCpsr((cpsr_ & ~mask) | (value & mask));
}

void Arm7tdmi::ExecMultiply(const Op& op) {
    // MUL: 1S + mI; MLA: 1S + (m+1)I, m from the multiplier's significant bytes.
    const std::uint32_t rs = r_[op.rs];
    std::uint32_t result = r_[op.rm] * rs;
    unsigned internal = alu::MultiplyCycles(rs, true);
    if (op.accumulate) {
        result += r_[op.rn];
        ++internal;
    }
    for (unsigned i = 0; i < internal; ++i) PushInternal();
    // The ARM7TDMI leaves C meaningless after a multiply; the simulator keeps it.
    if (op.setFlags) cpsr_ = psr::WithNzcv(cpsr_, (result >> 31) != 0, result == 0, psr::C(cpsr_), psr::V(cpsr_));
    if (op.rd != 15) WriteRegister(op.rd, result);
}

void Arm7tdmi::ExecMultiplyLong(const Op& op) {
    // UMULL/SMULL: 1S + (m+1)I; UMLAL/SMLAL: 1S + (m+2)I.
    const std::uint32_t rs = r_[op.rs];
    std::uint64_t result =
        op.signedMul ? static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(r_[op.rm])) *
                                                  static_cast<std::int32_t>(rs))
                     : std::uint64_t{r_[op.rm]} * rs;
    unsigned internal = alu::MultiplyCycles(rs, op.signedMul) + 1;
    if (op.accumulate) {
        result += (std::uint64_t{r_[op.rd]} << 32) | r_[op.rn];
        ++internal;
    }
    for (unsigned i = 0; i < internal; ++i) PushInternal();
    if (op.setFlags) cpsr_ = psr::WithNzcv(cpsr_, (result >> 63) != 0, result == 0, psr::C(cpsr_), psr::V(cpsr_));
    if (op.rn != 15) WriteRegister(op.rn, static_cast<std::uint32_t>(result));
    if (op.rd != 15) WriteRegister(op.rd, static_cast<std::uint32_t>(result >> 32));
}

}  // namespace sim
