#include "tools/common/unit_client.h"

#include <string>

namespace tools {

namespace {

Status Checked(const Reply& r, const char* what) {
    if (r.status == JTAG_RESULT_OK && r.echo == r.code) return Status::Ok();
    std::string text = r.Text();
    if (text.empty()) text = std::string(what) + " failed (status " + std::to_string(r.status) + ")";
    return Status::Fail(text);
}

}  // namespace

Status SetWatchpoint(JtagClient& client, int unit, std::uint32_t address, std::uint32_t length, WatchKind kind,
                     std::uint32_t* blockMask) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_WATCH_SET);
    rec.Set32(JTAG_WATCH_UNIT, static_cast<std::uint32_t>(unit));
    rec.Set32(JTAG_WATCH_ADDRESS, address);
    rec.Set32(JTAG_WATCH_LENGTH, length);
    rec.Set32(JTAG_WATCH_KIND, static_cast<std::uint32_t>(kind));
    const Reply r = client.Send(rec);
    if (blockMask) *blockMask = static_cast<std::uint32_t>(r.length);
    return Checked(r, "watchpoint");
}

Status ClearUnit(JtagClient& client, int unit) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_UNIT_CLEAR);
    rec.Set32(JTAG_UNIT_CLEAR_UNIT, static_cast<std::uint32_t>(unit));
    return Checked(client.Send(rec), "unit clear");
}

Status SetUnitBreak(JtagClient& client, std::uint32_t address) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_UNIT_BREAK);
    rec.Set32(JTAG_UNIT_BREAK_ADDRESS, address);
    return Checked(client.Send(rec), "second hardware breakpoint");
}

StopReason QueryStopReason(JtagClient& client) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_STOP_REASON);
    const Reply r = client.Send(rec);
    if (!Checked(r, "stop reason")) return StopReason::None;
    switch (r.length) {
        case JTAG_STOP_REQUEST: return StopReason::Request;
        case JTAG_STOP_BREAKPOINT: return StopReason::Breakpoint;
        case JTAG_STOP_WATCHPOINT: return StopReason::Watchpoint;
        default: return StopReason::None;
    }
}

Status HaltInPlace(JtagClient& client, bool bigEndian, std::uint32_t* pc) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_HALT_IN_PLACE);
    rec.Set32(JTAG_HALT_IN_PLACE_BYTE_ORDER, bigEndian ? JTAG_BIG_ENDIAN : 0u);
    const Reply r = client.Send(rec);
    if (pc) *pc = static_cast<std::uint32_t>(r.length);
    Status s = Checked(r, "halt in place");
    if (s) client.set_big_endian(bigEndian);
    return s;
}

Status ResetHalt(JtagClient& client, std::string* text) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_RESET_HALT);
    const Reply r = client.Send(rec);
    if (text) {
        switch (r.length) {
            case JTAG_RESET_HALT_LINE:
                *text = "nSRST pulsed: core and board reset, halted at the reset vector 0x00000000 before its "
                        "first instruction\n";
                break;
            case JTAG_RESET_HALT_SOFT:
                *text = "the fetch at the reset vector did not stop the core: halted, PC 0x00000000 and CPSR "
                        "0xd3 written (Supervisor, IRQ and FIQ off)\n";
                break;
            default:
                *text = "no reset line: halted at the reset vector 0x00000000 before its first instruction\n";
        }
    }
    return Checked(r, "reset-halt");
}

}  // namespace tools
