// Commands 100 to 105: leases of the two watchpoint units, the stop reason,
// halt in place and reset-halt.
#include "engine/halt_modes.h"
#include "engine/memory_map.h"
#include "engine/session_state.h"
#include "engine/result_codes.h"
#include "engine/units.h"
#include "host/commands.h"

namespace host {

namespace {

// The watch kind goes from the record to the engine as a plain integer, with no translation, so
// the numbers on both sides must be equal. A change on one side alone stops the build.
static_assert(engine::kWatchRead == JTAG_WATCH_READ && engine::kWatchWrite == JTAG_WATCH_WRITE &&
              engine::kWatchAccess == JTAG_WATCH_ACCESS);
// HandleStopReason hands the engine's number straight to the host, so these must match too.
static_assert(engine::kStopNone == JTAG_STOP_NONE && engine::kStopRequest == JTAG_STOP_REQUEST &&
              engine::kStopBreakpoint == JTAG_STOP_BREAKPOINT && engine::kStopWatchpoint == JTAG_STOP_WATCHPOINT);
static_assert(engine::kResetHaltAtVector == JTAG_RESET_HALT_AT_VECTOR &&
              engine::kResetHaltSoft == JTAG_RESET_HALT_SOFT && engine::kResetHaltLine == JTAG_RESET_HALT_LINE);

// Just the value 1 turns the data comparison on; 0, 2 or -1 in the field all leave it off.
constexpr std::int32_t kUseData = 1;

}  // namespace

// The length field answers the address mask of the block the unit watches.
engine::UnitResult HandleWatchSet(const CommandRecord& in, ResultRecord& out) {
    const int unit = in.Int(JTAG_WATCH_UNIT);
    const engine::UnitResult result = engine::UnitWatchSet(
        unit, in.Word(JTAG_WATCH_ADDRESS), in.Word(JTAG_WATCH_LENGTH), in.Int(JTAG_WATCH_KIND),
        in.Int(JTAG_WATCH_USE_DATA) == kUseData, in.Word(JTAG_WATCH_DATA), in.Word(JTAG_WATCH_DATA_MASK));
    // The lease is read back only after a successful set. If UnitLeaseRegs answers false, the
    // length field is left unwritten and the command still succeeds.
    engine::UnitRegs regs{};
    if (result == engine::UnitResult::kOk && engine::UnitLeaseRegs(unit, &regs))
        out.SetLength(static_cast<std::int32_t>(regs.addressMask));
    return result;
}

engine::UnitResult HandleUnitClear(const CommandRecord& in, ResultRecord&) {
    return engine::UnitClear(in.Int(JTAG_UNIT_CLEAR_UNIT));
}

engine::UnitResult HandleUnitBreak(const CommandRecord& in, ResultRecord&) {
    return engine::UnitBreakSet(in.Word(JTAG_UNIT_BREAK_ADDRESS));
}

AnswerResult HandleStopReason(const CommandRecord&, ResultRecord& out) {
    // Having no stop to report is an answer like the others (kStopNone), so this command has no
    // failure result.
    out.SetLength(engine::UnitStopReason());
    return AnswerResult::kOk;
}

// As attach: the byte order first, the memory map emptied on success.
engine::AttachResult HandleHaltInPlace(const CommandRecord& in, ResultRecord& out) {
    // Set before the halt is tried and not put back if the halt fails.
    engine::SetByteOrder(in.Int(JTAG_HALT_IN_PLACE_BYTE_ORDER) == JTAG_BIG_ENDIAN);
    std::uint32_t pc = 0;
    const engine::AttachResult result = engine::TargetHaltInPlace(&pc);
    if (result == engine::AttachResult::kOk) {
        // A failed halt keeps the regions the host has described. The PC goes into the length
        // field only, while HandleStop also puts it in the first word of the area.
        engine::MemMapClear();
        out.SetLength(static_cast<std::int32_t>(pc));
    }
    return result;
}

engine::AttachResult HandleResetHalt(const CommandRecord&, ResultRecord& out) {
    std::int32_t how = 0;
    const engine::AttachResult result = engine::TargetResetHalt(&how);
    // The value is one of the JTAG_RESET_HALT_ numbers checked above, telling the host which way
    // the halt was reached.
    if (result == engine::AttachResult::kOk) out.SetLength(how);
    return result;
}

}  // namespace host
