// Command 19: open the interface named by the host.
#include <cstdint>
#include <cstdio>

#include "cable/cable.h"
#include "engine/session_state.h"
#include "host/commands.h"
#include "host/messages.h"
#include "host/records.h"
#include "platform/platform.h"

namespace host {

namespace {

// The port names a host may give, in the order of the port table.
constexpr const char* kPortNames[cable::kLptCount] = {"lpt1", "lpt2", "lpt3"};

constexpr std::size_t kAdviceSize = 256;

// What a user can do about a refused port access, where the platform knows
// more than the refusal (Linux: the port's ppdev device). It follows the
// message as a second text, for the tools to show.
void PutPortAccessAdvice(ResultRecord& out, int index) {
    const char* device = "";
    char line[kAdviceSize];
    switch (platform::LastPortAccessFault(&device)) {
        case platform::PortAccessFault::None: return;
        case platform::PortAccessFault::DeviceDenied:
            std::snprintf(line, sizeof line,
                          "%s: permission denied; add yourself to the lp group (adduser $USER lp) and log in again",
                          device);
            break;
        case platform::PortAccessFault::DeviceBusy:
            std::snprintf(line, sizeof line,
                          "%s: the port is in use by another program (a printer driver or another debugger); "
                          "end it and try again",
                          device);
            break;
        case platform::PortAccessFault::DeviceFailed:
            std::snprintf(line, sizeof line, "%s: the port's device could not be opened or claimed", device);
            break;
        case platform::PortAccessFault::NoRawAccess:
            std::snprintf(line, sizeof line,
                          "no parallel-port device for the port at 0x%X (load ppdev: modprobe ppdev), and direct "
                          "port access needs root",
                          static_cast<unsigned>(cable::g_lptData[index]));
            break;
    }
    out.SetText(MessageText(Message::LptDriverInitFailed));
    out.PutSecondText(line);
}

// The cable's open under the names the host is answered by: its failures
// as the engine names them, a port it does not serve as a port name none
// of lpt1..lpt3 (the only way the host can name one).
OpenResult FromCableOpen(cable::OpenResult r) {
    switch (r) {
        case cable::OpenResult::kCableOk: return OpenResult::kOk;
        case cable::OpenResult::kCableNoAdapter: return OpenResult::kErrNoInterface;
        case cable::OpenResult::kCableNoPortAccess: return OpenResult::kErrNoPortAccess;
        case cable::OpenResult::kCableBadParameter: return OpenResult::kOpenUnknownPortName;
    }
    return OpenResult::kOpenUnknownPortName;
}

}  // namespace

OpenResult HandleOpen(const CommandRecord& in, ResultRecord& out) {
    const std::int32_t config = in.Int(JTAG_OPEN_CONFIG);
    if (in.Kind() != cable::kInterfaceLpt) {
        // The cable layer refuses every other kind; nothing changes.
        return cable::OpenInterface(in.Kind(), 0, config) == cable::OpenResult::kCableOk ? OpenResult::kOk
                                                                                         : OpenResult::kOpenKindRefused;
    }
    int index = -1;
    for (int i = 0; i < cable::kLptCount; ++i)
        if (in.TextEqualsNoCase(JTAG_OPEN_PORT_NAME, JTAG_OPEN_PORT_NAME_SLOT, kPortNames[i])) index = i;
    if (index < 0) return OpenResult::kOpenUnknownPortName;

    const OpenResult result = FromCableOpen(cable::OpenInterface(cable::kInterfaceLpt, index, config));
    if (result == OpenResult::kOk) {
        // The cable layer knows nothing of the session: moving it along with a
        // successful open is the dispatcher's part.
        engine::SetSessionState(engine::SESSION_OPENING);
        engine::SetSessionState(engine::SESSION_SYSDOWN);
    } else {
        if (result == OpenResult::kErrNoPortAccess) PutPortAccessAdvice(out, index);
        if (!cable::LptSelected() && engine::g_sessionState != engine::SESSION_NONE) {
            // The probe found no adapter and the old port is no longer selected:
            // the session it served is gone as well. Back in sys down, every
            // target operation is refused ("status error") until an open and an
            // attach succeed, as after a successful open of another port.
            engine::SetSessionState(engine::SESSION_SYSDOWN);
        }
    }
    return result;
}

}  // namespace host
