// Thumb-state decoding: each of the nineteen Thumb formats expands into the
// ARM operation the ARM7TDMI's decompressor turns it into, so one executor
// (and one set of cycle counts) serves both states. The r15 value of a
// Thumb instruction is its address + 4; the PC-relative load and address
// forms use it with bit 1 clear.
#include <array>

#include "sim/cpu/decode.h"

namespace sim {
namespace {

constexpr unsigned Bits(std::uint32_t w, unsigned hi, unsigned lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }
constexpr bool Bit(std::uint32_t w, unsigned b) { return ((w >> b) & 1) != 0; }
constexpr std::uint8_t R(unsigned v) { return static_cast<std::uint8_t>(v); }

constexpr std::uint8_t kSp = 13, kLr = 14, kPc = 15;

Op DataOp(std::uint8_t opcode, std::uint8_t rd, std::uint8_t rn, bool setFlags) {
    Op op;
    op.cls = OpClass::DataProcessing;
    op.opcode = opcode;
    op.rd = rd;
    op.rn = rn;
    op.setFlags = setFlags;
    return op;
}

Op WithImmediate(Op op, std::uint32_t imm) {
    op.immediate = true;
    op.imm = imm;
    return op;
}

Op WithRegister(Op op, std::uint8_t rm, std::uint8_t shiftType = kLsl, std::uint8_t amount = 0) {
    op.rm = rm;
    op.shiftType = shiftType;
    op.shiftImm = amount;
    return op;
}

Op Undefined() { return Op{}; }

// Format 1: LSL/LSR/ASR Rd, Rs, #offset5 = MOVS Rd, Rs, <shift> #offset5
Op MoveShifted(std::uint16_t h) {
    Op op = DataOp(kMov, R(Bits(h, 2, 0)), 0, true);
    return WithRegister(op, R(Bits(h, 5, 3)), R(Bits(h, 12, 11)), R(Bits(h, 10, 6)));
}

// Format 2: ADD/SUB Rd, Rs, Rn|#offset3
Op AddSubtract(std::uint16_t h) {
    Op op = DataOp(Bit(h, 9) ? kSub : kAdd, R(Bits(h, 2, 0)), R(Bits(h, 5, 3)), true);
    return Bit(h, 10) ? WithImmediate(op, Bits(h, 8, 6)) : WithRegister(op, R(Bits(h, 8, 6)));
}

// Format 3: MOV/CMP/ADD/SUB Rd, #offset8
Op Immediate8(std::uint16_t h) {
    static constexpr std::uint8_t kOps[4] = {kMov, kCmp, kAdd, kSub};
    const std::uint8_t rd = R(Bits(h, 10, 8));
    return WithImmediate(DataOp(kOps[Bits(h, 12, 11)], rd, rd, true), Bits(h, 7, 0));
}

// Format 4: ALU operations Rd, Rs
Op Alu(std::uint16_t h) {
    const std::uint8_t rd = R(Bits(h, 2, 0));
    const std::uint8_t rs = R(Bits(h, 5, 3));
    auto shiftByRegister = [&](std::uint8_t type) {
        Op op = WithRegister(DataOp(kMov, rd, 0, true), rd, type);
        op.regShift = true;
        op.rs = rs;
        return op;
    };
    auto plain = [&](std::uint8_t opcode) { return WithRegister(DataOp(opcode, rd, rd, true), rs); };
    switch (Bits(h, 9, 6)) {
        case 0x0: return plain(kAnd);
        case 0x1: return plain(kEor);
        case 0x2: return shiftByRegister(kLsl);
        case 0x3: return shiftByRegister(kLsr);
        case 0x4: return shiftByRegister(kAsr);
        case 0x5: return plain(kAdc);
        case 0x6: return plain(kSbc);
        case 0x7: return shiftByRegister(kRor);
        case 0x8: return plain(kTst);
        case 0x9: return WithImmediate(DataOp(kRsb, rd, rs, true), 0);  // NEG = RSBS Rd, Rs, #0
        case 0xA: return plain(kCmp);
        case 0xB: return plain(kCmn);
        case 0xC: return plain(kOrr);
        case 0xD: {  // MUL Rd, Rs = MULS Rd, Rs, Rd: the multiplier (and the cycle count) is Rd
            Op op;
            op.cls = OpClass::Multiply;
            op.rd = rd;
            op.rm = rs;
            op.rs = rd;
            op.setFlags = true;
            return op;
        }
        case 0xE: return plain(kBic);
        default: return WithRegister(DataOp(kMvn, rd, 0, true), rs);
    }
}

// Format 5: ADD/CMP/MOV on high registers, BX
Op HiRegister(std::uint16_t h) {
    const std::uint8_t rd = R(Bits(h, 2, 0) | (Bit(h, 7) ? 8 : 0));
    const std::uint8_t rs = R(Bits(h, 5, 3) | (Bit(h, 6) ? 8 : 0));
    switch (Bits(h, 9, 8)) {
        case 0: return WithRegister(DataOp(kAdd, rd, rd, false), rs);
        case 1: return WithRegister(DataOp(kCmp, rd, rd, true), rs);
        case 2: return WithRegister(DataOp(kMov, rd, 0, false), rs);
        default: {
            // H1 set is BLX on later cores; the ARM7TDMI executes it as BX.
            Op op;
            op.cls = OpClass::BranchExchange;
            op.rm = rs;
            return op;
        }
    }
}

Op Transfer(OpClass cls, bool load, std::uint8_t rd, std::uint8_t rn) {
    Op op;
    op.cls = cls;
    op.load = load;
    op.rd = rd;
    op.rn = rn;
    op.pre = true;
    op.up = true;
    return op;
}

// Format 6: LDR Rd, [PC, #word8 * 4]
Op PcRelativeLoad(std::uint16_t h) {
    Op op = WithImmediate(Transfer(OpClass::SingleTransfer, true, R(Bits(h, 10, 8)), kPc), Bits(h, 7, 0) << 2);
    op.pcWordAligned = true;
    return op;
}

// Format 7: LDR/STR/LDRB/STRB Rd, [Rb, Ro]
Op RegisterOffset(std::uint16_t h) {
    Op op = Transfer(OpClass::SingleTransfer, Bit(h, 11), R(Bits(h, 2, 0)), R(Bits(h, 5, 3)));
    op.byte = Bit(h, 10);
    return WithRegister(op, R(Bits(h, 8, 6)));
}

// Format 8: STRH/LDRH/LDSB/LDSH Rd, [Rb, Ro]
Op SignExtendedTransfer(std::uint16_t h) {
    const bool hFlag = Bit(h, 11), sFlag = Bit(h, 10);
    Op op = Transfer(OpClass::HalfwordTransfer, hFlag || sFlag, R(Bits(h, 2, 0)), R(Bits(h, 5, 3)));
    op.half = hFlag || !sFlag;  // STRH and LDRH and LDSH transfer halfwords
    op.signedLoad = sFlag;
    op.rm = R(Bits(h, 8, 6));
    return op;
}

// Format 9: LDR/STR/LDRB/STRB Rd, [Rb, #offset5]
Op ImmediateOffset(std::uint16_t h) {
    const bool byte = Bit(h, 12);
    Op op = Transfer(OpClass::SingleTransfer, Bit(h, 11), R(Bits(h, 2, 0)), R(Bits(h, 5, 3)));
    op.byte = byte;
    return WithImmediate(op, Bits(h, 10, 6) << (byte ? 0 : 2));
}

// Format 10: LDRH/STRH Rd, [Rb, #offset5 * 2]
Op HalfwordImmediate(std::uint16_t h) {
    Op op = Transfer(OpClass::HalfwordTransfer, Bit(h, 11), R(Bits(h, 2, 0)), R(Bits(h, 5, 3)));
    op.half = true;
    return WithImmediate(op, Bits(h, 10, 6) << 1);
}

// Format 11: LDR/STR Rd, [SP, #word8 * 4]
Op SpRelative(std::uint16_t h) {
    return WithImmediate(Transfer(OpClass::SingleTransfer, Bit(h, 11), R(Bits(h, 10, 8)), kSp), Bits(h, 7, 0) << 2);
}

// Format 12: ADD Rd, PC|SP, #word8 * 4
Op LoadAddress(std::uint16_t h) {
    const bool sp = Bit(h, 11);
    Op op = WithImmediate(DataOp(kAdd, R(Bits(h, 10, 8)), sp ? kSp : kPc, false), Bits(h, 7, 0) << 2);
    op.pcWordAligned = !sp;
    return op;
}

// Format 13: ADD SP, #+-word7 * 4
Op AdjustSp(std::uint16_t h) {
    return WithImmediate(DataOp(Bit(h, 7) ? kSub : kAdd, kSp, kSp, false), Bits(h, 6, 0) << 2);
}

Op Block(bool load, std::uint8_t rn, std::uint16_t list, bool pre, bool up) {
    Op op;
    op.cls = OpClass::BlockTransfer;
    op.load = load;
    op.rn = rn;
    op.regList = list;
    op.pre = pre;
    op.up = up;
    op.writeback = true;
    return op;
}

// Format 14: PUSH {Rlist, LR} = STMDB SP!, POP {Rlist, PC} = LDMIA SP!
Op PushPop(std::uint16_t h) {
    const bool load = Bit(h, 11);
    std::uint16_t list = static_cast<std::uint16_t>(Bits(h, 7, 0));
    if (Bit(h, 8)) list |= static_cast<std::uint16_t>(1u << (load ? kPc : kLr));
    return load ? Block(true, kSp, list, false, true) : Block(false, kSp, list, true, false);
}

// Format 15: LDMIA/STMIA Rb!, {Rlist}
Op Multiple(std::uint16_t h) {
    return Block(Bit(h, 11), R(Bits(h, 10, 8)), static_cast<std::uint16_t>(Bits(h, 7, 0)), false, true);
}

Op BranchTo(std::int32_t offset, std::uint8_t cond) {
    Op op;
    op.cls = OpClass::Branch;
    op.cond = cond;
    op.offset = offset;
    return op;
}

Op SoftwareInterrupt(std::uint16_t h) {
    Op op;
    op.cls = OpClass::SoftwareInterrupt;
    op.imm = Bits(h, 7, 0);
    return op;
}

// Formats 16 and 17: B<cond> label, SWI
Op ConditionalBranch(std::uint16_t h) {
    const std::uint8_t cond = R(Bits(h, 11, 8));
    if (cond == 0xF) return SoftwareInterrupt(h);
    if (cond == 0xE) return Undefined();
    return BranchTo(static_cast<std::int8_t>(Bits(h, 7, 0)) * 2, cond);
}

// Format 18: B label (11-bit halfword offset)
Op UnconditionalBranch(std::uint16_t h) {
    const std::int32_t off = static_cast<std::int32_t>(Bits(h, 10, 0) << 21) >> 20;
    return BranchTo(off, kCondAlways);
}

// Format 19: BL label, as two halves
Op LongBranchLink(std::uint16_t h) {
    Op op;
    if (Bit(h, 11)) {
        op.cls = OpClass::ThumbBlLow;
        op.offset = static_cast<std::int32_t>(Bits(h, 10, 0) << 1);
    } else {
        op.cls = OpClass::ThumbBlHigh;
        op.offset = static_cast<std::int32_t>(Bits(h, 10, 0) << 21) >> 9;  // sign-extended << 12
    }
    return op;
}

struct Row {
    std::uint16_t mask;
    std::uint16_t value;
    Op (*decode)(std::uint16_t);
};

// Most specific first.
constexpr std::array kThumbTable = {
    Row{0xF800, 0x1800, AddSubtract},           // format 2
    Row{0xE000, 0x0000, MoveShifted},           // format 1
    Row{0xE000, 0x2000, Immediate8},            // format 3
    Row{0xFC00, 0x4000, Alu},                   // format 4
    Row{0xFC00, 0x4400, HiRegister},            // format 5
    Row{0xF800, 0x4800, PcRelativeLoad},        // format 6
    Row{0xF200, 0x5000, RegisterOffset},        // format 7
    Row{0xF200, 0x5200, SignExtendedTransfer},  // format 8
    Row{0xE000, 0x6000, ImmediateOffset},       // format 9
    Row{0xF000, 0x8000, HalfwordImmediate},     // format 10
    Row{0xF000, 0x9000, SpRelative},            // format 11
    Row{0xF000, 0xA000, LoadAddress},           // format 12
    Row{0xFF00, 0xB000, AdjustSp},              // format 13
    Row{0xF600, 0xB400, PushPop},               // format 14
    Row{0xF000, 0xC000, Multiple},              // format 15
    Row{0xF000, 0xD000, ConditionalBranch},     // formats 16, 17
    Row{0xF800, 0xE000, UnconditionalBranch},   // format 18
    Row{0xF000, 0xF000, LongBranchLink},        // format 19
};

}  // namespace

Op DecodeThumb(std::uint16_t half) {
    for (const Row& row : kThumbTable) {
        if ((half & row.mask) == row.value) return row.decode(half);
    }
    return Undefined();  // 0xB1xx..0xBBxx except push/pop, 0xE800 (BLX suffix on later cores)
}

}  // namespace sim
