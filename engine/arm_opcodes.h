// Instruction words the debug engine feeds to the ARM7TDMI over scan chain 1.
//
// Every injected word is named here once, and only here. A Thumb word
// carries the same 16-bit instruction in both halves of the data bus,
// because the core takes the halfword that bit 1 of its fetch address (and
// the byte order) selects, and the debugger does not track which one that
// is.
#pragma once

#include <cstdint>

#include "base/arm_modes.h"

namespace arm {

// ---- Pipeline facts the PC corrections count with --------------------------
constexpr std::uint32_t kArmWidth = 4;    // bytes a fetch advances in ARM state
constexpr std::uint32_t kThumbWidth = 2;  // ... and in Thumb state
// r15 as an operand reads the instruction's own address plus two
// instructions: the fetch two ahead of it.
constexpr int kPcReadAhead = 2;
// An STM of r15 stores its own address plus three instructions (the
// register is read one cycle later than an operand).
constexpr int kPcStoreAhead = 3;

// ---- ARM state -------------------------------------------------------------
constexpr std::uint32_t kNop = 0xE1A00000;        // MOV r0, r0
constexpr std::uint32_t kMovR8R8 = 0xE1A08008;    // MOV r8, r8
constexpr std::uint32_t kMovPcZero = 0xE3A0F000;  // MOV pc, #0
constexpr std::uint32_t kBxR0 = 0xE12FFF10;       // BX r0
constexpr std::uint32_t kMrsR0Cpsr = 0xE10F0000;  // MRS r0, CPSR
constexpr std::uint32_t kMrsR0Spsr = 0xE14F0000;  // MRS r0, SPSR
constexpr std::uint32_t kMsrCpsrR0 = 0xE12FF000;  // MSR CPSR_fsxc, r0
constexpr std::uint32_t kMsrSpsrR0 = 0xE16FF000;  // MSR SPSR_fsxc, r0
constexpr std::uint32_t kLdrR0Pc = 0xE59F0000;    // LDR r0, [pc, #0]

// SUB pc, pc, #imm with an unrotated 8-bit immediate: the PC correction.
constexpr std::uint32_t kSubPcPcImm = 0xE24FF000;
constexpr std::uint32_t kImm8Max = 0xFF;
constexpr std::uint32_t SubPcPc(std::uint32_t imm) { return kSubPcPcImm | (imm & kImm8Max); }

// Block transfers based on r0; the register list goes in bits 0..15.
constexpr std::uint32_t kStmdaR0 = 0xE8000000;    // STMDA r0, {list}
constexpr std::uint32_t kStmiaR0 = 0xE8800000;    // STMIA r0, {list}
constexpr std::uint32_t kStmiaR0Wb = 0xE8A00000;  // STMIA r0!, {list}
constexpr std::uint32_t kLdmiaR0 = 0xE8900000;    // LDMIA r0, {list}

// Register-list bit of register n in a block transfer.
constexpr std::uint32_t RegBit(unsigned n) { return 1u << n; }

// One register through r0's address: STMDA r0, {rn} drives rn onto the
// bus (at debug speed the store goes to the chain), LDMIA r0, {rn} takes it
// from the bus.
constexpr std::uint32_t StoreReg(unsigned n) { return kStmdaR0 | RegBit(n); }
constexpr std::uint32_t LoadReg(unsigned n) { return kLdmiaR0 | RegBit(n); }
constexpr std::uint32_t kStoreR0 = StoreReg(0);  // STMDA r0, {r0}
constexpr std::uint32_t kLoadR0 = LoadReg(0);    // LDMIA r0, {r0}

// ---- Thumb state (both halves) -----------------------------------------------
constexpr std::uint32_t BothHalves(std::uint16_t instruction) { return std::uint32_t{instruction} * 0x00010001u; }

constexpr std::uint32_t kThumbNop = BothHalves(0x46C0);        // MOV r8, r8
constexpr std::uint32_t kThumbStrR0R0 = BothHalves(0x6000);    // STR r0, [r0, #0]
constexpr std::uint32_t kThumbMovR0Pc = BothHalves(0x4678);    // MOV r0, pc
constexpr std::uint32_t kThumbBxPc = BothHalves(0x4778);       // BX pc
constexpr std::uint32_t kThumbLdmiaR0R0 = BothHalves(0xC801);  // LDMIA r0!, {r0}

// Thumb unconditional B: 11100 and an 11-bit signed offset in halfwords
// from the branch's own address + 4.
constexpr std::uint16_t kThumbB = 0xE000;
constexpr std::uint32_t kThumbBOffsetMask = 0x7FF;
constexpr std::uint32_t ThumbB(int halfwords) {
    return BothHalves(static_cast<std::uint16_t>(kThumbB | (static_cast<std::uint32_t>(halfwords) & kThumbBOffsetMask)));
}

// ---- Program status register fields (mode numbers, flags, T bit: base/arm_modes.h)
// NZCV, I, F and M[4:0]: the bits of a PSR the ARM7TDMI implements, T aside.
constexpr std::uint32_t kPsrImplemented = 0xF00000DF;

// ---- Words and alignment -------------------------------------------------------
// The byte offset within a 32-bit word, and what clears it.
constexpr std::uint32_t kWordOffsetMask = 3;
constexpr std::uint32_t kWordAlign = ~kWordOffsetMask;
// Bit 0 of an interworking (BX) address: set for Thumb state.
constexpr std::uint32_t kThumbAddressBit = 1;

}  // namespace arm
