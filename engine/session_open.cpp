#include "engine/session_open.h"

#include "engine/result_codes.h"
#include "engine/session_state.h"
#include "engine/state.h"

namespace engine {

std::int32_t OpenSession(int kind, int index, std::int32_t configValue) {
    const int result = cable::OpenInterface(kind, index, configValue);
    if (kind != cable::kInterfaceLpt) return result;
    if (result == cable::kCableOk) {
        // The cable layer knows nothing of the session: a successful open
        // moves it here.
        SetSessionState(SESSION_OPENING);
        SetSessionState(SESSION_SYSDOWN);
    } else if (!cable::LptSelected() && g_sessionState != SESSION_NONE) {
        // The probe found no adapter and the old port is no longer selected:
        // the session it served is gone as well. Back in sys down, every
        // target operation is refused ("status error") until an open and an
        // attach succeed, as after a successful open of another port.
        SetSessionState(SESSION_SYSDOWN);
    }
    return result;
}

std::int32_t PortAddress(int index) { return cable::LptDataAddress(index); }

std::int32_t SelectReadProtocol(std::int32_t protocol) {
    if (protocol != cable::kReadsDescribed && protocol != cable::kReadsFast) return kErrParam;
    cable::SetReadProtocol(protocol);
    return kOk;
}

std::int32_t ReadProtocolInForce() { return cable::ReadProtocol(); }

const cable::ChainLayout& ChainInForce() { return cable::ChainInForce(); }

const cable::ChainMismatch& ChainMismatchFound() { return cable::LastChainMismatch(); }

std::int32_t CableLines() { return cable::GetCableLines(); }

void ParkCable() {
    if (!cable::LptSelected()) return;
    cable::TapReset(false);
    cable::ReleaseCable();
}

}  // namespace engine
