// Commands 111 and 112: a routine of the host's run on the halted core with
// the program's registers kept aside (engine/routine_call.h); 113: the short
// writes around it (its code, the work area put back) on the fast scans.
#include "engine/routine_call.h"
#include "engine/result_codes.h"
#include "host/commands.h"
#include "host/worker.h"

namespace host {

static_assert(JTAG_ROUTINE_RESULT_WORDS == engine::kRoutineResultWords);
static_assert(JTAG_ROUTINE_RESULT_WORDS * 4 <= JTAG_OUT_AREA_SIZE);

engine::RoutineResult HandleRoutineRun(const CommandRecord& in, ResultRecord&) {
    std::uint32_t low[engine::kLowRegs] = {};
    for (int r = 0; r < engine::kLowRegs; ++r) low[r] = in.Word(JTAG_ROUTINE_LOW + 4 * static_cast<std::size_t>(r));
    return engine::RoutineRun(in.Word(JTAG_ROUTINE_ENTRY), in.Word(JTAG_ROUTINE_CPSR), in.Word(JTAG_ROUTINE_MASK), low);
}

engine::StopResult HandleRoutineEnd(const CommandRecord& in, ResultRecord& out) {
    std::uint32_t words[engine::kRoutineResultWords] = {};
    const engine::StopResult result = engine::RoutineEnd(in.Int(JTAG_ROUTINE_END_RESULTS), words);
    if (result == engine::StopResult::kOk) {
        for (int i = 0; i < engine::kRoutineResultWords; ++i) out.PutAreaWord(static_cast<std::size_t>(i), words[i]);
        out.SetLength(static_cast<std::int32_t>(words[engine::kRoutineResultWords - 1]));
    }
    return result;
}

// In the caller's thread, as every write below the background size; the
// fast scans' bracket costs less than bit-banging a routine's few words.
engine::WriteResult HandleWriteShortFast(const CommandRecord& in, ResultRecord&) {
    const std::int32_t length = in.Int(JTAG_WRITE_LENGTH);
    if (length <= 0 || length >= kBackgroundBytes) return engine::WriteResult::kErrParam;
    return JtagWriteMemHere(in.Word(JTAG_WRITE_ADDRESS), static_cast<const std::uint8_t*>(in.Pointer(JTAG_WRITE_SOURCE)),
                            length, in.Int(JTAG_WRITE_WIDTH), in.Int(JTAG_WRITE_VERIFY), true);
}

}  // namespace host
