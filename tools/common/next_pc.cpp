#include "tools/common/next_pc.h"

namespace tools {

namespace {

constexpr std::uint32_t kVectorUndefined = 0x04;
constexpr std::uint32_t kVectorSwi = 0x08;
constexpr std::uint32_t kArmPcOffset = 8;           // an ARM r15 operand reads the instruction's address + 8
constexpr std::uint32_t kArmPcOffsetRegShift = 12;  // ... + 12 with a register-specified shift
constexpr std::uint32_t kThumbPcOffset = 4;

constexpr unsigned kPc = 15;
constexpr unsigned kLr = 14;
constexpr unsigned kSp = 13;

constexpr std::uint32_t kFlagN = 1u << 31, kFlagZ = 1u << 30, kFlagC = 1u << 29, kFlagV = 1u << 28;

// An instruction class: the bits that identify it and their values.
struct InsnClass {
    std::uint32_t mask;
    std::uint32_t match;
};
constexpr bool Is(std::uint32_t insn, InsnClass c) { return (insn & c.mask) == c.match; }

// ARM classes the decoder singles out.
constexpr InsnClass kArmBx = {0x0FFFFFF0u, 0x012FFF10u};           // BX rm
constexpr InsnClass kArmMulSwapHalfword = {0x90u, 0x90u};          // bits 7 and 4 set in the register forms
constexpr InsnClass kArmPsrTransfer = {0x01900000u, 0x01000000u};  // TST..CMN opcodes without S: MRS, MSR

// Thumb classes, by their fixed upper bits.
constexpr InsnClass kThumbSwi = {0xFF00, 0xDF00};              // SWI imm8
constexpr InsnClass kThumbUndefinedCond = {0xFF00, 0xDE00};    // conditional branch, condition 1110
constexpr InsnClass kThumbUndefinedBranch = {0xF800, 0xE800};  // 11101: undefined on ARMv4T
constexpr InsnClass kThumbBCond = {0xF000, 0xD000};            // B<cond> imm8
constexpr InsnClass kThumbB = {0xF800, 0xE000};                // B imm11
constexpr InsnClass kThumbBlHigh = {0xF800, 0xF000};           // BL, first half: offset bits 22..12
constexpr InsnClass kThumbBlLow = {0xF800, 0xF800};            // BL, second half: offset bits 11..1
constexpr InsnClass kThumbBx = {0xFF00, 0x4700};               // BX rm
constexpr InsnClass kThumbHiRegOp = {0xFC00, 0x4400};          // ADD, CMP, MOV on high registers
constexpr InsnClass kThumbPopPc = {0xFF00, 0xBD00};            // POP {rlist, pc}

std::uint32_t Bits(std::uint32_t v, unsigned hi, unsigned lo) { return (v >> lo) & ((2u << (hi - lo)) - 1); }
bool Bit(std::uint32_t v, unsigned n) { return ((v >> n) & 1) != 0; }
std::uint32_t Ror(std::uint32_t v, unsigned n) {
    n &= 31;
    return n == 0 ? v : (v >> n) | (v << (32 - n));
}
std::int32_t SignExtend(std::uint32_t v, unsigned bits) {
    std::uint32_t m = 1u << (bits - 1);
    return static_cast<std::int32_t>((v ^ m) - m);
}
unsigned PopCount(std::uint32_t v) {
    unsigned n = 0;
    for (; v != 0; v &= v - 1) ++n;
    return n;
}

bool ConditionPasses(unsigned cond, std::uint32_t cpsr) {
    bool n = cpsr & kFlagN, z = cpsr & kFlagZ, c = cpsr & kFlagC, v = cpsr & kFlagV;
    switch (cond) {
        case 0x0: return z;
        case 0x1: return !z;
        case 0x2: return c;
        case 0x3: return !c;
        case 0x4: return n;
        case 0x5: return !n;
        case 0x6: return v;
        case 0x7: return !v;
        case 0x8: return c && !z;
        case 0x9: return !c || z;
        case 0xA: return n == v;
        case 0xB: return n != v;
        case 0xC: return !z && n == v;
        case 0xD: return z || n != v;
        case 0xE: return true;
        default: return false;  // NV: never executes on ARMv4
    }
}

// Barrel shifter: value shifted by type and amount; *carry is the shifter's
// carry out (it starts as the C flag).
std::uint32_t Shift(std::uint32_t v, unsigned type, unsigned amount, bool immediate, bool* carry) {
    if (immediate) {
        if (amount == 0) {
            switch (type) {
                case 0: return v;                                                  // LSL #0
                case 1: *carry = Bit(v, 31); return 0;                             // LSR #32
                case 2: *carry = Bit(v, 31); return Bit(v, 31) ? 0xFFFFFFFFu : 0;  // ASR #32
                default: {                                                         // RRX
                    std::uint32_t r = (*carry ? 0x80000000u : 0) | (v >> 1);
                    *carry = Bit(v, 0);
                    return r;
                }
            }
        }
    } else if (amount == 0) {
        return v;
    }
    switch (type) {
        case 0:
            if (amount < 32) {
                *carry = Bit(v, 32 - amount);
                return v << amount;
            }
            *carry = amount == 32 ? Bit(v, 0) : false;
            return 0;
        case 1:
            if (amount < 32) {
                *carry = Bit(v, amount - 1);
                return v >> amount;
            }
            *carry = amount == 32 ? Bit(v, 31) : false;
            return 0;
        case 2:
            if (amount < 32) {
                *carry = Bit(v, amount - 1);
                return static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> amount);
            }
            *carry = Bit(v, 31);
            return Bit(v, 31) ? 0xFFFFFFFFu : 0;
        default:
            if ((amount & 31) == 0) {
                *carry = Bit(v, 31);
                return v;
            }
            *carry = Bit(v, (amount & 31) - 1);
            return Ror(v, amount);
    }
}

class ArmDecoder {
public:
    ArmDecoder(const CpuState& cpu, CpuReader& reader) : cpu_(cpu), reader_(reader), pc_(cpu.r[kPc]) {}

    bool Decode(std::uint32_t insn, NextPc* next) {
        *next = {pc_ + 4, false};
        if (!ConditionPasses(Bits(insn, 31, 28), cpu_.cpsr)) return true;
        if (Is(insn, kArmBx)) return BranchExchange(Reg(Bits(insn, 3, 0), kArmPcOffset), next);
        switch (Bits(insn, 27, 25)) {
            case 0b000:
                if (Is(insn, kArmMulSwapHalfword)) return true;  // multiplies, swaps, halfword transfers
                if (Is(insn, kArmPsrTransfer)) return true;      // MRS, MSR
                return DataProcessing(insn, next);
            case 0b001:
                if (Is(insn, kArmPsrTransfer)) return true;  // MSR immediate
                return DataProcessing(insn, next);
            case 0b011:
                if (Bit(insn, 4)) return Vector(kVectorUndefined, next);
                [[fallthrough]];
            case 0b010: return SingleLoad(insn, next);
            case 0b100: return MultipleLoad(insn, next);
            case 0b101:
                *next = {pc_ + kArmPcOffset + static_cast<std::uint32_t>(SignExtend(Bits(insn, 23, 0), 24) * 4), false};
                return true;
            default:
                // Coprocessor instructions trap as undefined: the core has no coprocessor.
                if (Bits(insn, 27, 24) == 0xF) return Vector(kVectorSwi, next);
                return Vector(kVectorUndefined, next);
        }
    }

private:
    std::uint32_t Reg(unsigned n, std::uint32_t pcOffset) const { return n == kPc ? pc_ + pcOffset : cpu_.r[n]; }

    static bool Vector(std::uint32_t v, NextPc* next) {
        *next = {v, false};
        return true;
    }

    static bool BranchExchange(std::uint32_t target, NextPc* next) {
        bool thumb = (target & 1) != 0;
        *next = {thumb ? target & ~1u : target & ~3u, thumb};
        return true;
    }

    // A PC write with the S bit also copies the SPSR into the CPSR (exception
    // return), which may go back to Thumb state.
    bool PcWrite(std::uint32_t value, bool restoresPsr, NextPc* next) {
        bool thumb = false;
        if (restoresPsr) {
            std::uint32_t spsr = 0;
            if (!reader_.Spsr(&spsr)) return false;
            thumb = (spsr & arm::kPsrThumb) != 0;
        }
        *next = {thumb ? value & ~1u : value & ~3u, thumb};
        return true;
    }

    bool DataProcessing(std::uint32_t insn, NextPc* next) {
        unsigned opcode = Bits(insn, 24, 21);
        if (Bits(insn, 15, 12) != kPc || (opcode >= 0x8 && opcode <= 0xB)) return true;  // TST..CMN write no register
        bool carry = (cpu_.cpsr & kFlagC) != 0;
        bool c = carry;
        std::uint32_t op2;
        std::uint32_t pcOffset = kArmPcOffset;
        if (Bit(insn, 25)) {
            op2 = Ror(Bits(insn, 7, 0), Bits(insn, 11, 8) * 2);
        } else if (Bit(insn, 4)) {
            pcOffset = kArmPcOffsetRegShift;
            op2 = Shift(Reg(Bits(insn, 3, 0), pcOffset), Bits(insn, 6, 5), Reg(Bits(insn, 11, 8), pcOffset) & 0xFF,
                        false, &c);
        } else {
            op2 = Shift(Reg(Bits(insn, 3, 0), pcOffset), Bits(insn, 6, 5), Bits(insn, 11, 7), true, &c);
        }
        std::uint32_t op1 = Reg(Bits(insn, 19, 16), pcOffset);
        std::uint32_t ci = carry ? 1 : 0;
        std::uint32_t result = 0;
        switch (opcode) {
            case 0x0: result = op1 & op2; break;
            case 0x1: result = op1 ^ op2; break;
            case 0x2: result = op1 - op2; break;
            case 0x3: result = op2 - op1; break;
            case 0x4: result = op1 + op2; break;
            case 0x5: result = op1 + op2 + ci; break;
            case 0x6: result = op1 - op2 - (1 - ci); break;
            case 0x7: result = op2 - op1 - (1 - ci); break;
            case 0xC: result = op1 | op2; break;
            case 0xD: result = op2; break;
            case 0xE: result = op1 & ~op2; break;
            default: result = ~op2; break;
        }
        return PcWrite(result, Bit(insn, 20), next);
    }

    bool SingleLoad(std::uint32_t insn, NextPc* next) {
        if (!Bit(insn, 20) || Bits(insn, 15, 12) != kPc) return true;
        std::uint32_t offset;
        if (Bit(insn, 25)) {
            bool c = (cpu_.cpsr & kFlagC) != 0;
            offset = Shift(Reg(Bits(insn, 3, 0), kArmPcOffset), Bits(insn, 6, 5), Bits(insn, 11, 7), true, &c);
        } else {
            offset = Bits(insn, 11, 0);
        }
        std::uint32_t base = Reg(Bits(insn, 19, 16), kArmPcOffset);
        std::uint32_t address = base;
        if (Bit(insn, 24)) address = Bit(insn, 23) ? base + offset : base - offset;
        std::uint32_t word = 0;
        if (!reader_.Read32(address & ~3u, &word)) return false;
        // A word load from an unaligned address arrives rotated.
        std::uint32_t value = Bit(insn, 22) ? (Ror(word, (address & 3) * 8) & 0xFF) : Ror(word, (address & 3) * 8);
        return PcWrite(value, false, next);
    }

    bool MultipleLoad(std::uint32_t insn, NextPc* next) {
        if (!Bit(insn, 20) || !Bit(insn, kPc)) return true;
        unsigned n = PopCount(Bits(insn, 15, 0));
        std::uint32_t base = cpu_.r[Bits(insn, 19, 16)];
        bool up = Bit(insn, 23), before = Bit(insn, 24);
        // The PC is the highest register, so it takes the highest address.
        std::uint32_t address = up ? base + 4 * (n - 1) + (before ? 4 : 0) : base - (before ? 4 : 0);
        std::uint32_t word = 0;
        if (!reader_.Read32(address & ~3u, &word)) return false;
        return PcWrite(word, Bit(insn, 22), next);
    }

    const CpuState& cpu_;
    CpuReader& reader_;
    std::uint32_t pc_;
};

bool DecodeThumb(const CpuState& cpu, CpuReader& reader, NextPc* next) {
    std::uint32_t pc = cpu.r[kPc];
    std::uint16_t h = 0;
    if (!reader.Read16(pc, &h)) return false;
    std::uint32_t pcv = pc + kThumbPcOffset;
    auto reg = [&](unsigned n) { return n == kPc ? pcv : cpu.r[n]; };
    *next = {pc + 2, true};
    if (Is(h, kThumbSwi)) {
        *next = {kVectorSwi, false};
        return true;
    }
    if (Is(h, kThumbUndefinedCond) || Is(h, kThumbUndefinedBranch)) {
        *next = {kVectorUndefined, false};
        return true;
    }
    if (Is(h, kThumbBCond)) {
        if (ConditionPasses(Bits(h, 11, 8), cpu.cpsr))
            next->address = pcv + static_cast<std::uint32_t>(SignExtend(Bits(h, 7, 0), 8) * 2);
        return true;
    }
    if (Is(h, kThumbB)) {
        next->address = pcv + static_cast<std::uint32_t>(SignExtend(Bits(h, 10, 0), 11) * 2);
        return true;
    }
    if (Is(h, kThumbBlHigh)) {
        // BL is a pair of halfwords; it steps as one instruction.
        std::uint16_t low = 0;
        if (!reader.Read16(pc + 2, &low)) return false;
        if (Is(low, kThumbBlLow))
            next->address =
                pcv + static_cast<std::uint32_t>(SignExtend(Bits(h, 10, 0), 11) * 4096) + Bits(low, 10, 0) * 2;
        return true;
    }
    if (Is(h, kThumbBlLow)) {
        next->address = cpu.r[kLr] + Bits(h, 10, 0) * 2;
        return true;
    }
    if (Is(h, kThumbBx)) {
        std::uint32_t target = reg(Bits(h, 6, 3));
        bool thumb = (target & 1) != 0;
        *next = {thumb ? target & ~1u : target & ~3u, thumb};
        return true;
    }
    if (Is(h, kThumbHiRegOp)) {
        unsigned op = Bits(h, 9, 8);
        unsigned rd = Bits(h, 2, 0) | (Bits(h, 7, 7) << 3);
        if (rd != kPc || op == 1) return true;  // CMP writes no register
        std::uint32_t value = op == 0 ? pcv + reg(Bits(h, 6, 3)) : reg(Bits(h, 6, 3));
        next->address = value & ~1u;
        return true;
    }
    if (Is(h, kThumbPopPc)) {
        std::uint32_t word = 0;
        if (!reader.Read32(cpu.r[kSp] + 4 * PopCount(Bits(h, 7, 0)), &word)) return false;
        next->address = word & ~1u;
        return true;
    }
    return true;
}

}  // namespace

bool ComputeNextPc(const CpuState& cpu, CpuReader& reader, NextPc* next) {
    if ((cpu.cpsr & arm::kPsrThumb) != 0) return DecodeThumb(cpu, reader, next);
    std::uint32_t insn = 0;
    if (!reader.Read32(cpu.r[kPc] & ~3u, &insn)) return false;
    ArmDecoder d(cpu, reader);
    return d.Decode(insn, next);
}

}  // namespace tools
