// Dispatcher rows of the breakpoint commands: set hardware (49), set
// software (50), clear (51).
#include <cstdint>

#include "engine/breakpoints.h"
#include "host/commands.h"
#include "host/records.h"

namespace host {

engine::BreakResult HandleHwBreak(const CommandRecord& in, ResultRecord&) {
    return engine::BreakSet(in.Word(JTAG_BREAK_ADDRESS), engine::kBreakHardware, 0, nullptr);
}

engine::BreakResult HandleSwBreak(const CommandRecord& in, ResultRecord& out) {
    std::uint8_t replaced[4];
    const engine::BreakResult r =
        engine::BreakSet(in.Word(JTAG_BREAK_ADDRESS), engine::kBreakSoftware, engine::kBreakPattern, replaced);
    // The host keeps the replaced word and gives it back to clear.
    if (r == engine::BreakResult::kOk) out.SetData(replaced, sizeof replaced);
    return r;
}

engine::BreakResult HandleClearBreak(const CommandRecord& in, ResultRecord&) {
    if (in.Int(JTAG_CLEAR_KIND) == JTAG_CLEAR_HARDWARE) return engine::BreakClear(0, 0, engine::kBreakHardware);
    return engine::BreakClear(in.Word(JTAG_CLEAR_ADDRESS), in.Word(JTAG_CLEAR_WORD), engine::kBreakSoftware);
}

}  // namespace host
