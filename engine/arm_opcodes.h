// Instruction words the debug engine feeds to the ARM7TDMI over scan chain 1.
//
// Every injected word is named here once. A Thumb word carries the same
// 16-bit instruction in both halves of the data bus, because the core takes
// the halfword that bit 1 of its fetch address (and the byte order) selects,
// and the debugger does not track which one that is.
#pragma once

#include <cstdint>

#include "base/arm_modes.h"

namespace arm {

// ---- ARM state -------------------------------------------------------------
constexpr std::uint32_t kNop = 0xE1A00000;         // MOV r0, r0
constexpr std::uint32_t kMovR8R8 = 0xE1A08008;     // MOV r8, r8
constexpr std::uint32_t kMovPcZero = 0xE3A0F000;   // MOV pc, #0
constexpr std::uint32_t kAddPcPcImm = 0xE28FF000;  // ADD pc, pc, #imm8 (imm in bits 0..7)
constexpr std::uint32_t kSubPcPcImm = 0xE24FF000;  // SUB pc, pc, #imm8 (imm in bits 0..7)
constexpr std::uint32_t kBxR0 = 0xE12FFF10;        // BX r0
constexpr std::uint32_t kMrsR0Cpsr = 0xE10F0000;   // MRS r0, CPSR
constexpr std::uint32_t kMrsR0Spsr = 0xE14F0000;   // MRS r0, SPSR
constexpr std::uint32_t kMsrCpsrR0 = 0xE12FF000;   // MSR CPSR_fsxc, r0
constexpr std::uint32_t kMsrSpsrR0 = 0xE16FF000;   // MSR SPSR_fsxc, r0
constexpr std::uint32_t kLdrR0Pc = 0xE59F0000;     // LDR r0, [pc, #0]

// Block transfers based on r0; the register list goes in bits 0..15.
constexpr std::uint32_t kStmdaR0 = 0xE8000000;    // STMDA r0, {list}
constexpr std::uint32_t kStmiaR0 = 0xE8800000;    // STMIA r0, {list}
constexpr std::uint32_t kStmiaR0Wb = 0xE8A00000;  // STMIA r0!, {list}
constexpr std::uint32_t kLdmiaR0 = 0xE8900000;    // LDMIA r0, {list}

// Register-list bit of register n in a block transfer.
constexpr std::uint32_t RegBit(unsigned n) { return 1u << n; }

// ---- Thumb state (both halves) -----------------------------------------------
constexpr std::uint32_t kThumbNop = 0x46C046C0;        // MOV r8, r8
constexpr std::uint32_t kThumbStrR0R0 = 0x60006000;    // STR r0, [r0, #0]
constexpr std::uint32_t kThumbMovR0Pc = 0x46784678;    // MOV r0, pc
constexpr std::uint32_t kThumbBxPc = 0x47784778;       // BX pc
constexpr std::uint32_t kThumbLdmiaR0R0 = 0xC801C801;  // LDMIA r0!, {r0}

// Thumb unconditional B: 11100 and an 11-bit signed halfword offset from the
// branch's own address + 4.
constexpr std::uint16_t kThumbB = 0xE000;
constexpr std::uint32_t kThumbBOffsetMask = 0x7FF;

// ---- Program status register fields (mode numbers and T bit: base/arm_modes.h)
// NZCV, I, F and M[4:0]: the bits of a PSR the ARM7TDMI implements, T aside.
constexpr std::uint32_t kPsrImplemented = 0xF00000DF;

}  // namespace arm
