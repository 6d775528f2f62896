// Command 19: open the interface named by the host.
#include <cstdint>
#include <cstdio>

#include "cable/cable.h"
#include "engine/session_open.h"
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
                          static_cast<unsigned>(engine::PortAddress(index)));
            break;
    }
    out.SetText(MessageText(Message::LptDriverInitFailed));
    out.PutSecondText(line);
}

}  // namespace

std::int32_t HandleOpen(const CommandRecord& in, ResultRecord& out) {
    const std::int32_t config = in.Int(JTAG_OPEN_CONFIG);
    if (in.Kind() != cable::kInterfaceLpt) {
        // The cable layer refuses every other kind; nothing changes.
        return engine::OpenSession(in.Kind(), 0, config) == cable::kCableOk ? cable::kCableOk : kOpenKindRefused;
    }
    int index = -1;
    for (int i = 0; i < cable::kLptCount; ++i)
        if (in.TextEqualsNoCase(JTAG_OPEN_PORT_NAME, JTAG_OPEN_PORT_NAME_SLOT, kPortNames[i])) index = i;
    if (index < 0) return kOpenUnknownPortName;

    const std::int32_t result = engine::OpenSession(cable::kInterfaceLpt, index, config);
    if (result == cable::kCableNoPortAccess) PutPortAccessAdvice(out, index);
    return result;
}

}  // namespace host
