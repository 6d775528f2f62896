#include "host/chain_text.h"

#include <cstdio>

#include "engine/session_open.h"

namespace host {

std::string ChainMismatchText() {
    const cable::ChainMismatch& m = engine::ChainMismatchFound();
    if (!m.set) return {};
    const cable::ChainLayout& chain = engine::ChainInForce();
    const cable::ChainDevice& d = chain.devices[m.index];
    char what[16];
    if (d.arm)
        std::snprintf(what, sizeof what, "the ARM7TDMI");
    else
        std::snprintf(what, sizeof what, "IR %d", d.irLength);
    char found[32];
    if (m.answered)
        std::snprintf(found, sizeof found, "answers IDCODE 0x%08X", static_cast<unsigned>(m.found));
    else
        std::snprintf(found, sizeof found, "answers no IDCODE");
    char wanted[40];
    if (d.arm)
        std::snprintf(wanted, sizeof wanted, "expected one ending in 0x%03X", static_cast<unsigned>(m.wanted));
    else
        std::snprintf(wanted, sizeof wanted, "expected 0x%08X", static_cast<unsigned>(m.wanted));
    char text[200];
    std::snprintf(text, sizeof text, " (JTAG chain: device %d of %d from TDO, %s, %s, %s)", m.index + 1, chain.count,
                  what, found, wanted);
    return text;
}

}  // namespace host
