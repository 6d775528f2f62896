// Execute stage, memory instructions: single, halfword and block transfers
// and the locked swap, with the ARM7TDMI's cycle pattern:
//   LDR  1S + 1N + 1I     (prefetch, data read, register write)
//   STR  2N               (prefetch, data write)
//   LDM  nS + 1N + 1I     STM (n-1)S + 2N
//   SWP  1S + 2N + 1I
// and a PC load adds the two refill cycles. Base writeback follows the
// ARM7TDMI's base-updated abort model: an aborted transfer keeps the new base.
#include <bit>

#include "sim/cpu/alu.h"
#include "sim/cpu/arm7tdmi.h"

namespace sim {
namespace {

std::uint32_t Offset(std::uint32_t base, std::uint32_t offset, bool up) { return up ? base + offset : base - offset; }

// r15 stored by STR/STM is the instruction's address + 12: the store data
// is read in the second cycle, when r15 has moved on once more.
std::uint32_t StoredPc(std::uint32_t address) { return address + 12; }

}  // namespace

void Arm7tdmi::ExecSingleTransfer(const Op& op) {
    const std::uint32_t pc = R15Value();
    std::uint32_t base = ReadOperand(op.rn, pc);
    if (op.rn == 15 && op.pcWordAligned) base &= ~2u;
    const std::uint32_t offset =
        op.immediate ? op.imm
                     : alu::ShiftImmediate(ReadOperand(op.rm, pc), op.shiftType, op.shiftImm, psr::C(cpsr_)).value;
    const std::uint32_t moved = Offset(base, offset, op.up);
    const std::uint32_t address = op.pre ? moved : base;
    const Mas mas = op.byte ? Mas::Byte : Mas::Word;

    if (op.load) {
        PushData(StepKind::Read, address, mas, op.byte ? LoadKind::Byte : LoadKind::Word, op.rd, 0, false);
        PushInternal();
    } else {
        const std::uint32_t data = op.rd == 15 ? StoredPc(Current().addr) : r_[op.rd];
        PushData(StepKind::Write, address, mas, LoadKind::None, 0, data, false);
    }
    // LDRT/STRT: the access is made with nTRANS low.
    if (op.userBank) plan_[planLen_ - (op.load ? 2 : 1)].bus.privileged = false;
    // Writeback happens with the address calculation, before the data
    // cycle: a load into the base register overwrites it; a store of the
    // base stores its original value.
    if (op.writeback && op.rn != 15) WriteRegister(op.rn, moved);
}

void Arm7tdmi::ExecHalfwordTransfer(const Op& op) {
    const std::uint32_t pc = R15Value();
    const std::uint32_t base = ReadOperand(op.rn, pc);
    const std::uint32_t offset = op.immediate ? op.imm : ReadOperand(op.rm, pc);
    const std::uint32_t moved = Offset(base, offset, op.up);
    const std::uint32_t address = op.pre ? moved : base;
    const Mas mas = op.half ? Mas::Half : Mas::Byte;

    if (op.load) {
        const LoadKind kind = op.signedLoad ? (op.half ? LoadKind::SignedHalf : LoadKind::SignedByte) : LoadKind::Half;
        PushData(StepKind::Read, address, mas, kind, op.rd, 0, false);
        PushInternal();
    } else {
        const std::uint32_t data = op.rd == 15 ? StoredPc(Current().addr) : r_[op.rd];
        PushData(StepKind::Write, address, Mas::Half, LoadKind::None, 0, data, false);
    }
    if (op.writeback && op.rn != 15) WriteRegister(op.rn, moved);
}

void Arm7tdmi::ExecBlockTransfer(const Op& op) {
    std::uint16_t list = op.regList;
    unsigned span = static_cast<unsigned>(std::popcount(list));
    if (list == 0) {
        // An empty list transfers r15 alone and moves the base by 16 words,
        // as the ARM7TDMI does.
        list = 1u << 15;
        span = 16;
    }
    const std::uint32_t base = ReadOperand(op.rn, R15Value());
    const std::uint32_t size = 4 * span;
    const std::uint32_t newBase = op.up ? base + size : base - size;
    // The lowest register goes to the lowest address whatever the direction.
    std::uint32_t address = op.up ? base + (op.pre ? 4 : 0) : base - size + (op.pre ? 0 : 4);

    const bool pcInList = (list & 0x8000) != 0;
    // S bit: LDM with r15 restores the CPSR; otherwise the User bank is transferred.
    const bool userBank = op.userBank && !(op.load && pcInList);
    Fin().userBank = userBank && op.load;
    Fin().restoreCpsr = op.userBank && op.load && pcInList;
    Fin().isBlock = true;
    Fin().baseReg = op.rn;
    Fin().baseFinal = op.writeback ? newBase : base;

    bool first = true;
    for (unsigned r = 0; r < 16; ++r) {
        if (!(list & (1u << r))) continue;
        if (op.load) {
            PushData(StepKind::Read, address, Mas::Word, LoadKind::BlockWord, static_cast<std::uint8_t>(r), 0, !first);
        } else {
            std::uint32_t data;
            if (r == 15)
                data = StoredPc(Current().addr);
            else if (r == op.rn && !first && op.writeback)
                data = newBase;  // base written back after the first transfer
            else if (userBank)
                data = *BankedPtr(static_cast<std::uint32_t>(Mode::User), r);
            else
                data = r_[r];
            PushData(StepKind::Write, address, Mas::Word, LoadKind::None, 0, data, !first);
        }
        address += 4;
        first = false;
    }
    if (op.load) PushInternal();
    if (op.writeback && op.rn != 15) WriteRegister(op.rn, newBase);
}

void Arm7tdmi::ExecSwap(const Op& op) {
    const std::uint32_t address = r_[op.rn];
    const Mas mas = op.byte ? Mas::Byte : Mas::Word;
    const std::uint32_t data = r_[op.rm];  // read before the load can change it
    PushData(StepKind::Read, address, mas, op.byte ? LoadKind::Byte : LoadKind::Word, op.rd, 0, false);
    plan_[planLen_ - 1].bus.locked = true;
    PushData(StepKind::Write, address, mas, LoadKind::None, 0, data, false);
    plan_[planLen_ - 1].bus.locked = true;
    PushInternal();
}

}  // namespace sim
