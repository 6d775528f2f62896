// Dispatcher rows of the breakpoint commands: set hardware (49), set
// software (50), clear (51).
#include <cstdint>

#include "engine/breakpoints.h"
#include "host/commands.h"
#include "host/records.h"

namespace host {

namespace {

constexpr std::size_t kBreakAddress = 16;  // commands 49 and 50
constexpr std::size_t kClearKind = 16;     // command 51: 1 hardware, else software
constexpr std::size_t kClearAddress = 20;
constexpr std::size_t kClearWord = 24;

constexpr std::int32_t kClearHardware = 1;

}  // namespace

std::int32_t HandleHwBreak(const CommandRecord& in, ResultRecord&) {
    return engine::BreakSet(in.Word(kBreakAddress), engine::kBreakHardware, 0, nullptr);
}

std::int32_t HandleSwBreak(const CommandRecord& in, ResultRecord& out) {
    std::uint8_t replaced[4];
    const std::int32_t r =
        engine::BreakSet(in.Word(kBreakAddress), engine::kBreakSoftware, engine::kBreakPattern, replaced);
    // The host keeps the replaced word and gives it back to clear.
    if (r == 0) out.SetData(replaced, sizeof replaced);
    return r;
}

std::int32_t HandleClearBreak(const CommandRecord& in, ResultRecord&) {
    if (in.Int(kClearKind) == kClearHardware)
        return engine::BreakClear(0, 0, engine::kBreakHardware);
    return engine::BreakClear(in.Word(kClearAddress), in.Word(kClearWord), engine::kBreakSoftware);
}

}  // namespace host
