#include "tools/common/pattern_break.h"

#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace tools {

Status InsertPatternBreak(JtagClient& client, std::uint32_t address, std::uint32_t size,
                          std::vector<std::uint8_t>* saved) {
    if ((size != kThumbInstructionBytes && size != kArmInstructionBytes) || address % size != 0)
        return Status::Fail("breakpoint of " + std::to_string(size) + " bytes at a misaligned address");
    Status s = ReadTarget(client, address, size, saved);
    if (!s) return s;
    std::vector<std::uint8_t> pattern(size, JTAG_BREAK_PATTERN_BYTE);
    s = WriteTarget(client, address, pattern.data(), size, false);
    if (!s) return s;
    // Memory that ignores writes (ROM, flash) keeps the instruction, and
    // the core would never stop there: read back, as the library's own
    // breakpoint command does.
    std::vector<std::uint8_t> back;
    s = ReadTarget(client, address, size, &back);
    if (!s) return s;
    if (back != pattern) return Status::Fail(PatternNotTakenText(address));
    return Status::Ok();
}

std::string PatternNotTakenText(std::uint32_t address) {
    return "the memory at " + base::Hex32(address) + " did not take the breakpoint pattern (ROM or flash?)";
}

Status RemovePatternBreak(JtagClient& client, std::uint32_t address, const std::vector<std::uint8_t>& saved) {
    return WriteTarget(client, address, saved.data(), static_cast<std::uint32_t>(saved.size()), false);
}

}  // namespace tools
