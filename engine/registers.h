// Core register access in debug state by injected load, store and status
// transfer instructions, the register snapshot of the current mode, and the
// session-checked reads and writes the register commands use.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

// Register index: 0..15 r0..r15, then the two status registers.
constexpr int kRegPc = 15;
constexpr int kRegCpsr = 16;
constexpr int kRegSpsr = 17;
constexpr int kRegCount = 18;
constexpr int kSnapshotWords = 17;  // r0..r15 and CPSR
constexpr int kLowRegs = 8;         // r0..r7, the same in every mode
constexpr int kRegSp = 13;
constexpr int kRegLr = 14;
constexpr int kFirstFiqBanked = kLowRegs;  // r8..r14 banked in fiq mode
constexpr int kFirstBanked = kRegSp;       // r13, r14 banked in every privileged mode

// The PC the next run resumes at, kept in the snapshot; nothing reaches the
// core until then.
void SetSnapshotPc(std::uint32_t pc);

// Register index 0..17; mode argument 0 or an ARM mode number.
bool ValidRegIndex(int index);
bool ValidModeArg(std::uint32_t mode);
// True when register `index` of mode `mode` is a different physical register
// from the one the core sees in mode `current` (0: the mode in force).
bool BankedAway(std::uint32_t mode, std::uint32_t current, int index);

// Single registers of the mode in force. ArmGetReg: 0, or -1 for an index
// outside 0..17. ArmSetReg with armState 1: any index, 0; with armState 0
// (core back in Thumb state) only r0, else kThumbFormR0Only and nothing
// scanned.
std::int32_t ArmGetReg(int index, std::uint32_t* out);
std::int32_t ArmSetReg(int index, std::uint32_t value, int armState);

// A register as seen in `mode` (0: the mode in force), switching the core's
// mode for the access where it differs. r0..r7 are not banked, so they are
// accessed without a switch.
std::int32_t ArmGetModeReg(std::uint32_t mode, int index, std::uint32_t* out, int keepLowRegs);
std::int32_t ArmSetModeReg(std::uint32_t mode, int index, std::uint32_t value);

// Snapshot fill at attach, stop and PC write; write-back before every run.
// Both answer kNotHalted and do nothing unless the core is halted.
std::int32_t ArmSaveRegs();
std::int32_t ArmRestoreRegs();

// Session-checked access (-16 unless halted). Current-mode registers are
// served from and kept in the snapshot, also when named through the mode
// they belong to.
std::int32_t TargetReadReg(std::uint32_t mode, int index, std::uint32_t* out, int keepLowRegs);
std::int32_t TargetWriteReg(std::uint32_t mode, int index, std::uint32_t value);
// The PC the next run resumes at (the snapshot's; nothing reaches the core
// now). Bit 0 is dropped while the core is halted in Thumb state, as the
// core itself ignores it there.
void SetResumePc(std::uint32_t value);

void RegistersResetForTest();
// Snapshot word index (0..kSnapshotWords - 1) as a stop would have left it,
// for tests of the register sequences on a recording port, where no core
// answers the snapshot fill; any other index changes nothing.
void SetSnapshotWordForTest(int index, std::uint32_t value);

}  // namespace engine
