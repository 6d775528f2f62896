// The register layout the bridge serves to GDB as target.xml.
//
// ARMv4T in GDB's legacy numbering: r0-r15 are registers 0-15, the eight
// FPA registers f0-f7 (96 bits each) 16-23 and fps 24, then cpsr 25. The
// ARM7TDMI has no FPA: those read as zero and writes to them are ignored, but
// they keep the numbering GDB expects for the 'g' packet.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gdb {

constexpr int kRegCount = 26;
constexpr int kRegPc = 15;
constexpr int kRegFirstFpa = 16;
constexpr int kRegFps = 24;
constexpr int kRegCpsr = 25;
constexpr int kFpaBytes = 12;

// Bytes of register regno in the 'g' packet.
int RegisterSize(int regno);

const std::string& TargetXml();

// The core's registers as the bridge keeps them: the library's register
// bank, r0..r15 and then the CPSR.
inline constexpr std::size_t kCoreWords = 17;
inline constexpr std::size_t kCoreCpsr = 16;
using CoreRegisters = std::array<std::uint32_t, kCoreWords>;

// Where GDB's register regno is kept among the core's; none for f0-f7 and
// fps, which the core does not have.
std::optional<std::size_t> CoreIndex(int regno);

// Register regno as the 'g' and 'p' packets carry it: its bytes in the
// target's byte order, in hex; f0-f7 and fps read as zero.
std::string EncodeRegister(int regno, const CoreRegisters& regs, bool bigEndian);
// The whole register file of a 'g' packet, registers 0 to kRegCount - 1.
std::string EncodeRegisters(const CoreRegisters& regs, bool bigEndian);
// The value of register regno from its RegisterSize(regno) bytes in a 'G'
// or 'P' packet; 0 for the FPA registers, which this core ignores.
std::uint32_t DecodeRegister(int regno, const std::uint8_t* bytes, bool bigEndian);

}  // namespace gdb
