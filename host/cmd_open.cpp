// Command 19: open the interface named by the host.
#include <cstdint>

#include "cable/cable.h"
#include "engine/session_state.h"
#include "host/commands.h"
#include "host/records.h"

namespace host {

namespace {

constexpr std::size_t kConfigOffset = JTAG_IN_PARAM;  // adapter configuration value
constexpr std::int32_t kUnknownPortName = -1;
constexpr std::int32_t kKindRefused = -2;

// The port names a host may give, in the order of the port table.
constexpr const char* kPortNames[cable::kLptCount] = {"lpt1", "lpt2", "lpt3"};

}  // namespace

std::int32_t HandleOpen(const CommandRecord& in, ResultRecord&) {
    const std::int32_t config = in.Int(kConfigOffset);
    if (in.Kind() != cable::kInterfaceLpt) {
        // The cable layer refuses every other kind; nothing changes.
        return cable::OpenInterface(in.Kind(), 0, config) == cable::kCableOk ? cable::kCableOk
                                                                             : kKindRefused;
    }
    int index = -1;
    for (int i = 0; i < cable::kLptCount; ++i)
        if (in.TextEqualsNoCase(kPortNameOffset, kPortNameSlot, kPortNames[i])) index = i;
    if (index < 0) return kUnknownPortName;

    const int result = cable::OpenInterface(cable::kInterfaceLpt, index, config);
    if (result == cable::kCableOk) {
        // The cable layer knows nothing of the session: moving it along with a
        // successful open is the dispatcher's part.
        engine::SetSessionState(engine::SESSION_OPENING);
        engine::SetSessionState(engine::SESSION_SYSDOWN);
    } else if (!cable::LptSelected() && engine::g_sessionState != engine::SESSION_NONE) {
        // The probe found no adapter and the old port is no longer selected:
        // the session it served is gone as well. Back in sys down, every
        // target operation is refused ("status error") until an open and an
        // attach succeed, as after a successful open of another port.
        engine::SetSessionState(engine::SESSION_SYSDOWN);
    }
    return result;
}

}  // namespace host
