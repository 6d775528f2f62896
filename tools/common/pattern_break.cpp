/*
 * Plants a breakpoint by saving the bytes at an address and overwriting them with the pattern;
 * handing the same saved bytes back undoes it.
 */
#include "tools/common/pattern_break.h"

#include "tools/common/target_memory.h"

namespace tools {

Status InsertPatternBreak(JtagClient& client, std::uint32_t address, std::uint32_t size,
                          std::vector<std::uint8_t>* saved) {
    if ((size != kThumbInstructionBytes && size != kArmInstructionBytes) || address % size != 0)
        return Status::Fail("breakpoint of " + std::to_string(size) + " bytes at a misaligned address");
    // The read must come first: once the pattern is written, the replaced instruction exists only
    // in *saved.
    Status s = ReadTarget(client, address, size, saved);
    if (!s) return s;
    std::vector<std::uint8_t> pattern(size, kBreakPatternByte);
    return WriteTarget(client, address, pattern.data(), size, false);
}

Status RemovePatternBreak(JtagClient& client, std::uint32_t address, const std::vector<std::uint8_t>& saved) {
    return WriteTarget(client, address, saved.data(), static_cast<std::uint32_t>(saved.size()), false);
}

}  // namespace tools
