// Breakpoints on the two EmbeddedICE watchpoint units, which the halting
// code arms as breakpoint units after every stop:
//   unit 0: the one hardware breakpoint, an instruction fetch from the
//           address in ARMICE_WP0_ADDR (bit 0 ignored);
//   unit 1: every software breakpoint at once, the fetch of an instruction
//           word equal to the pattern, wherever it lies. Setting one puts the
//           pattern into target memory and hands the replaced word to the
//           host, which gives it back to clear the breakpoint.
// Callers: the host's breakpoint commands (49, 50, 51).
#pragma once

#include <cstdint>

namespace engine {

inline constexpr std::int32_t kBreakSoftware = 0;
inline constexpr std::int32_t kBreakHardware = 1;

// The software breakpoint pattern the host passes (command 50). In memory a
// breakpoint is made of 0xBE bytes: the whole word in ARM state, the
// instruction's halfword in Thumb state.
inline constexpr std::uint32_t kBreakPattern = 0xBEBEBEBE;
inline constexpr std::uint8_t kBreakByte = 0xBE;
// ARMICE_WP0_ADDR value that matches no fetch the breakpoint unit sees.
inline constexpr std::uint32_t kNoHardwareBreak = 0xFFFFFFFF;

// 0 set; -1 odd address or unknown kind; -16 not halted; -22 the software
// breakpoint's word lies in a write-only region; kErrUnitBusy (engine/units.h)
// while the unit the kind needs is leased; -17 a batch failed; -24 the word
// read back after the write does not hold the pattern (memory that ignores
// writes, or a read-only region): nothing recorded, the pattern register
// left alone. For kind 0 `replaced` receives the 4 bytes (target address
// order) of the aligned word that the breakpoint replaced.
std::int32_t BreakSet(std::uint32_t address, std::int32_t kind, std::uint32_t pattern, std::uint8_t replaced[4]);

// 0 cleared; -1 unknown kind; -16 not halted. Kind 0 restores the aligned
// word that holds the address. For a breakpoint set here (the library keeps
// a record of its software breakpoints: address, form, replaced bytes) only
// its own bytes are written back, the Thumb halfword or the ARM word, and the
// rest of the word stays as memory holds it now: the bytes it replaced when
// `replaced` (as command 51 carries it, a little-endian 32-bit value) is the
// word handed out at the set, else the host's bytes from `replaced`. For any
// other address the 4 bytes of `replaced` are written as they are.
std::int32_t BreakClear(std::uint32_t address, std::uint32_t replaced, std::int32_t kind);

// ARMICE_WP0_ADDR <- address, kept as the hardware-breakpoint address.
void SetHardwareBreak(std::uint32_t address);
// A hardware breakpoint is set (the kept address is not kNoHardwareBreak).
bool HardwareBreakSet();
std::uint32_t HardwareBreakAddress();
// At least one software breakpoint set here is not yet cleared.
bool SoftwareBreaksRecorded();
// ARMICE_WP1_DATA <- pattern, unless it holds it already.
void SetBreakPattern(std::uint32_t pattern);

void BreakpointsResetForTest();

}  // namespace engine
