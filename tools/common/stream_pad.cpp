#include "tools/common/stream_pad.h"

#include "base/numbers.h"
#include "sim/target/target.h"
#include "tools/common/sim_options.h"
#include "tools/common/streamed_write.h"

namespace tools {

int BoardStreamPad(bool simulated) {
    if (!simulated) return 0;
    const std::string text = SimBoardSetting("clock");
    const auto clock = base::ParseU32(text.empty() ? std::to_string(sim::Target::kCyclesPerAccess) : text);
    // A clock the board refuses never runs a download; its default then.
    return StreamPadForClock(clock && *clock != 0 ? *clock : static_cast<std::uint32_t>(sim::Target::kCyclesPerAccess));
}

}  // namespace tools
