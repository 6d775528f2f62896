// ARM-state decoding: a table of bit patterns, most specific first, each row
// naming its encoding class as the ARM7TDMI data sheet lays them out.
#include <array>

#include "sim/cpu/decode.h"

namespace sim {
namespace {

// The field must be narrower than 32 bits, because a full-width request would shift 1u by 32,
// which is undefined. The widest use here is 24 bits.
constexpr unsigned Bits(std::uint32_t w, unsigned hi, unsigned lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }
constexpr bool Bit(std::uint32_t w, unsigned b) { return ((w >> b) & 1) != 0; }

// Copies the register fields from their usual places whatever the class, so for some classes they
// hold pieces of an immediate or offset and mean nothing. Callers overwrite those that sit
// elsewhere.
Op Common(std::uint32_t w, OpClass cls) {
    Op op;
    op.cls = cls;
    op.cond = static_cast<std::uint8_t>(Bits(w, 31, 28));
    op.rn = static_cast<std::uint8_t>(Bits(w, 19, 16));
    op.rd = static_cast<std::uint8_t>(Bits(w, 15, 12));
    op.rs = static_cast<std::uint8_t>(Bits(w, 11, 8));
    op.rm = static_cast<std::uint8_t>(Bits(w, 3, 0));
    return op;
}

// Operand 2 as a register with an immediate or register-specified shift.
void ShiftedRegister(std::uint32_t w, Op& op) {
    op.shiftType = static_cast<std::uint8_t>(Bits(w, 6, 5));
    op.regShift = Bit(w, 4);
    // Overlaps the Rs field, so the amount counts only while regShift is false; ExecDataProcessing
    // tests regShift before using it.
    op.shiftImm = static_cast<std::uint8_t>(Bits(w, 11, 7));
}

// An 8-bit immediate rotated right by twice the rotate field.
void RotatedImmediate(std::uint32_t w, Op& op) {
    const unsigned rot = Bits(w, 11, 8) * 2;
    const std::uint32_t v = Bits(w, 7, 0);
    op.immediate = true;
    // The zero case is split off because v << 32 would be undefined. For example, rotate field 4
    // with value 0xFF gives rot = 8 and imm = 0xFF000000.
    op.imm = rot ? ((v >> rot) | (v << (32 - rot))) : v;
    // Without a rotation the executor passes the current C flag through instead of taking bit 31.
    op.immCarryOut = rot != 0;
}

Op DataProcessingImm(std::uint32_t w) {
    Op op = Common(w, OpClass::DataProcessing);
    op.opcode = static_cast<std::uint8_t>(Bits(w, 24, 21));
    op.setFlags = Bit(w, 20);
    RotatedImmediate(w, op);
    return op;
}

Op DataProcessingReg(std::uint32_t w) {
    Op op = Common(w, OpClass::DataProcessing);
    op.opcode = static_cast<std::uint8_t>(Bits(w, 24, 21));
    op.setFlags = Bit(w, 20);
    ShiftedRegister(w, op);
    return op;
}

Op Mrs(std::uint32_t w) {
    Op op = Common(w, OpClass::Mrs);
    op.spsr = Bit(w, 22);
    return op;
}

Op MsrReg(std::uint32_t w) {
    Op op = Common(w, OpClass::Msr);
    op.spsr = Bit(w, 22);
    op.fieldMask = static_cast<std::uint8_t>(Bits(w, 19, 16));
    return op;
}

Op MsrImm(std::uint32_t w) {
    // The register form already fills spsr and fieldMask; the rm it leaves behind is part of the
    // immediate, which ExecMsr ignores once immediate is set.
    Op op = MsrReg(w);
    RotatedImmediate(w, op);
    return op;
}

Op Multiply(std::uint32_t w) {
    Op op = Common(w, OpClass::Multiply);
    // MUL Rd, Rm, Rs (Rd in 19:16, Rn accumulator in 15:12)
    op.rd = static_cast<std::uint8_t>(Bits(w, 19, 16));
    // Common has filed these two fields the other way round, so both rd and rn have to be
    // replaced.
    op.rn = static_cast<std::uint8_t>(Bits(w, 15, 12));
    op.accumulate = Bit(w, 21);
    op.setFlags = Bit(w, 20);
    return op;
}

Op MultiplyLong(std::uint32_t w) {
    Op op = Common(w, OpClass::MultiplyLong);
    // RdHi in 19:16 (rd), RdLo in 15:12 (rn)
    op.rd = static_cast<std::uint8_t>(Bits(w, 19, 16));
    op.rn = static_cast<std::uint8_t>(Bits(w, 15, 12));
    op.signedMul = Bit(w, 22);
    op.accumulate = Bit(w, 21);
    op.setFlags = Bit(w, 20);
    return op;
}

Op Swap(std::uint32_t w) {
    Op op = Common(w, OpClass::Swap);
    op.byte = Bit(w, 22);
    return op;
}

Op BranchExchange(std::uint32_t w) { return Common(w, OpClass::BranchExchange); }

// Going through Common keeps the condition field, so Execute skips an undefined word whose
// condition fails instead of trapping on it.
Op Undefined(std::uint32_t w) { return Common(w, OpClass::Undefined); }

void TransferFlags(std::uint32_t w, Op& op) {
    op.pre = Bit(w, 24);
    op.up = Bit(w, 23);
    op.writeback = Bit(w, 21) || !op.pre;  // post-indexed always writes back
    op.load = Bit(w, 20);
}

Op HalfwordTransfer(std::uint32_t w) {
    const unsigned sh = Bits(w, 6, 5);
    if (sh == 0) return Undefined(w);                 // SWP / multiply space, not matched above
    if (!Bit(w, 20) && sh != 1) return Undefined(w);  // LDRD/STRD do not exist in ARMv4T
    Op op = Common(w, OpClass::HalfwordTransfer);
    TransferFlags(w, op);
    op.half = Bit(w, 5);
    op.signedLoad = Bit(w, 6);
    op.immediate = Bit(w, 22);
    // Filled in for the register form too, where the bits are not an offset, so check immediate
    // before using it.
    op.imm = (Bits(w, 11, 8) << 4) | Bits(w, 3, 0);
    return op;
}

Op SingleTransferImm(std::uint32_t w) {
    Op op = Common(w, OpClass::SingleTransfer);
    TransferFlags(w, op);
    op.byte = Bit(w, 22);
    // Reads the word and not op.writeback, which TransferFlags has already forced to true for
    // post-indexed forms.
    op.userBank = !op.pre && Bit(w, 21);  // LDRT/STRT
    op.immediate = true;
    op.imm = Bits(w, 11, 0);
    return op;
}

Op SingleTransferReg(std::uint32_t w) {
    Op op = SingleTransferImm(w);
    op.immediate = false;
    op.imm = 0;
    ShiftedRegister(w, op);
    // Bit 4 is already clear here, since the undefined row earlier in the table takes the words
    // that have it set.
    op.regShift = false;
    return op;
}

Op BlockTransfer(std::uint32_t w) {
    Op op = Common(w, OpClass::BlockTransfer);
    op.pre = Bit(w, 24);
    op.up = Bit(w, 23);
    op.userBank = Bit(w, 22);
    // TransferFlags is not used because post-indexing does not imply write-back here; bit 21 alone
    // decides.
    op.writeback = Bit(w, 21);
    op.load = Bit(w, 20);
    op.regList = static_cast<std::uint16_t>(Bits(w, 15, 0));
    return op;
}

// Shifting left by 8 puts the sign bit at bit 31, and the arithmetic shift right by 6 extends it
// while leaving the offset times 4. A field of 0xFFFFFE gives -8.
Op Branch(std::uint32_t w) {
    Op op = Common(w, OpClass::Branch);
    op.link = Bit(w, 24);
    // 24-bit signed word offset
    op.offset = static_cast<std::int32_t>(w << 8) >> 6;
    return op;
}

Op CoprocessorTransfer(std::uint32_t w) {
    Op op = Common(w, OpClass::CoprocessorTransfer);  // rs = cp#, rn = CRn, rm = CRm, rd = Rd
    op.opcode = static_cast<std::uint8_t>(Bits(w, 23, 21));
    op.load = Bit(w, 20);
    op.imm = Bits(w, 7, 5);
    return op;
}

Op SoftwareInterrupt(std::uint32_t w) {
    Op op = Common(w, OpClass::SoftwareInterrupt);
    op.imm = Bits(w, 23, 0);
    return op;
}

// Each bit set in value must also be set in mask, or the row can never match. The masks leave out
// bits 31:28, so the condition plays no part in matching.
struct Row {
    std::uint32_t mask;
    std::uint32_t value;
    const char* name;
    Op (*decode)(std::uint32_t);
};

// Most specific first: the first row whose mask/value matches decodes.
constexpr std::array kArmTable = {
    Row{0x0FFFFFF0, 0x012FFF10, "branch and exchange", BranchExchange},
    Row{0x0FC000F0, 0x00000090, "multiply", Multiply},
    Row{0x0F8000F0, 0x00800090, "multiply long", MultiplyLong},
    Row{0x0FB00FF0, 0x01000090, "single data swap", Swap},
    Row{0x0E000090, 0x00000090, "halfword data transfer", HalfwordTransfer},
    Row{0x0FBF0000, 0x010F0000, "PSR transfer MRS", Mrs},
    Row{0x0FB000F0, 0x01200000, "PSR transfer MSR register", MsrReg},
    Row{0x0FB00000, 0x03200000, "PSR transfer MSR immediate", MsrImm},
    // TST/TEQ/CMP/CMN without S: the PSR-transfer space; the rest of it is undefined
    Row{0x0F900000, 0x01000000, "undefined PSR-transfer space", Undefined},
    Row{0x0F900000, 0x03000000, "undefined PSR-transfer space", Undefined},
    Row{0x0E000000, 0x02000000, "data processing immediate", DataProcessingImm},
    Row{0x0E000000, 0x00000000, "data processing register", DataProcessingReg},
    Row{0x0E000010, 0x06000010, "undefined", Undefined},
    Row{0x0E000000, 0x04000000, "single data transfer immediate", SingleTransferImm},
    Row{0x0E000000, 0x06000000, "single data transfer register", SingleTransferReg},
    Row{0x0E000000, 0x08000000, "block data transfer", BlockTransfer},
    Row{0x0E000000, 0x0A000000, "branch", Branch},
    Row{0x0E000000, 0x0C000000, "coprocessor data transfer", Undefined},
    Row{0x0F000010, 0x0E000000, "coprocessor data operation", Undefined},
    Row{0x0F000010, 0x0E000010, "coprocessor register transfer", CoprocessorTransfer},
    Row{0x0F000000, 0x0F000000, "software interrupt", SoftwareInterrupt},
};

// Table order settles overlaps: 0xE0000291 fits the multiply, halfword and data processing
// register rows, and multiply wins by coming first.
const Row* Match(std::uint32_t w) {
    for (const Row& row : kArmTable) {
        if ((w & row.mask) == row.value) return &row;
    }
    // The present rows cover every value of bits 27:25, so this is reached only if a row is
    // removed or narrowed.
    return nullptr;
}

}  // namespace

Op DecodeArm(std::uint32_t word) {
    const Row* row = Match(word);
    return row ? row->decode(word) : Undefined(word);
}

// Names the row, not the decoded class: a store with sh = 2 reports "halfword data transfer"
// although HalfwordTransfer turns it into Undefined.
const char* ArmEncodingName(std::uint32_t word) {
    const Row* row = Match(word);
    return row ? row->name : "undefined";
}

}  // namespace sim
