// The register layout the bridge serves to GDB as target.xml.
//
// ARMv4T in GDB's legacy numbering: r0-r15 are registers 0-15, the eight
// FPA registers f0-f7 (96 bits each) 16-23 and fps 24, then cpsr 25. The
// ARM7TDMI has no FPA: those read as zero and writes to them are ignored, but
// they keep the numbering GDB expects for the 'g' packet.
#pragma once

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

}  // namespace gdb
