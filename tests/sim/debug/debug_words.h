// What the simulator's own tests feed the ARM7TDMI's debug logic, written
// out from the manuals (independent of the simulator's constants).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/common/little_endian.h"

namespace simtest {

// ARM instruction words.
inline constexpr std::uint32_t kNop = 0xE1A00000;         // MOV r0, r0
inline constexpr std::uint32_t kMovR0Imm = 0xE3A00000;    // MOV r0, #imm8
inline constexpr std::uint32_t kMovR1Imm = 0xE3A01000;    // MOV r1, #imm8 (rotate in bits 11:8)
inline constexpr std::uint32_t kMovR1Page = 0xE3A01A01;   // MOV r1, #0x1000
inline constexpr std::uint32_t kStrR0R1 = 0xE5810000;     // STR r0, [r1]
inline constexpr std::uint32_t kStrR2R1 = 0xE5812000;     // STR r2, [r1]
inline constexpr std::uint32_t kStmiaR0Pc = 0xE8808000;   // STMIA r0, {pc}
inline constexpr std::uint32_t kAddR2R2One = 0xE2822001;  // ADD r2, r2, #1
inline constexpr std::uint32_t kSpin = 0xEAFFFFFE;        // B .

// B from one address to another (ARM, the offset counts from pc + 8).
inline std::uint32_t Branch(std::uint32_t from, std::uint32_t to) {
    return 0xEA000000 | (((to - from - 8) >> 2) & 0x00FFFFFF);
}

// Little-endian bytes of words, for loading into a little-endian board.
inline std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint32_t> words) {
    return testsupport::LittleEndian(std::vector<std::uint32_t>(words));
}

// JTAG instructions (4-bit IR).
inline constexpr std::uint64_t kScanN = 0x2, kRestart = 0x4, kIntest = 0xC, kIdcode = 0xE;

// EmbeddedICE registers and bits.
inline constexpr unsigned kDebugCtrl = 0, kDebugStatus = 1, kWp0 = 8, kWp1 = 16;
inline constexpr std::uint32_t kDbgrq = 0x2, kIntdis = 0x4;
inline constexpr std::uint32_t kHalted = 0x9;  // status: DBGACK | nMREQ

// Scan chain 2 in wire order: data 0..31, address 32..36, R/W at 37.
inline std::uint64_t IceWriteBits(unsigned reg, std::uint32_t value) {
    return (1ull << 37) | (std::uint64_t{reg} << 32) | value;
}

// Scan chain 1 in wire order: BREAKPT first, then data bit 31 down to 0.
inline std::uint64_t Chain1Bits(std::uint32_t word, bool breakpt = false) {
    std::uint64_t bits = breakpt ? 1 : 0;
    for (unsigned i = 0; i < 32; ++i) {
        if ((word >> i) & 1) bits |= std::uint64_t{1} << (32 - i);
    }
    return bits;
}
inline std::uint32_t Chain1Word(std::uint64_t bits) {
    std::uint32_t word = 0;
    for (unsigned i = 0; i < 32; ++i) word |= static_cast<std::uint32_t>((bits >> (32 - i)) & 1) << i;
    return word;
}

}  // namespace simtest
