// Software breakpoints written by the host itself.
//
// The library's breakpoint command writes the pattern in the form of the
// state the core was halted in, so a Thumb instruction while the core is in
// ARM state (or an ARM one while it is in Thumb state) gets the wrong form.
// The library's breakpoint unit stops on the fetch of the pattern word
// (JTAG_BREAK_PATTERN) wherever it lies, and a Thumb fetch compares only its
// halfword: writing JTAG_BREAK_PATTERN_BYTE over exactly the instruction's
// 2 or 4 bytes is a breakpoint of either form, and neighbours in the same
// word stay intact.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/jtag_client.h"

namespace tools {

constexpr std::uint32_t kThumbInstructionBytes = 2;
constexpr std::uint32_t kArmInstructionBytes = 4;

// *saved receives the bytes the pattern replaced. The pattern is read back:
// where memory did not take it, the breakpoint fails with
// PatternNotTakenText and nothing more is written.
Status InsertPatternBreak(JtagClient& client, std::uint32_t address, std::uint32_t size,
                          std::vector<std::uint8_t>* saved);
// What a software breakpoint whose pattern did not land reports.
std::string PatternNotTakenText(std::uint32_t address);
Status RemovePatternBreak(JtagClient& client, std::uint32_t address, const std::vector<std::uint8_t>& saved);

}  // namespace tools
