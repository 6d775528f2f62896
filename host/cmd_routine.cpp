// Commands 111 and 112: a routine of the host's run on the halted core with
// the program's registers kept aside (engine/routine_call.h).
#include "engine/routine_call.h"
#include "engine/result_codes.h"
#include "host/commands.h"

namespace host {

static_assert(JTAG_ROUTINE_RESULT_WORDS == engine::kRoutineResultWords);
static_assert(JTAG_ROUTINE_RESULT_WORDS * 4 <= JTAG_OUT_AREA_SIZE);

std::int32_t HandleRoutineRun(const CommandRecord& in, ResultRecord&) {
    std::uint32_t low[engine::kLowRegs] = {};
    for (int r = 0; r < engine::kLowRegs; ++r) low[r] = in.Word(JTAG_ROUTINE_LOW + 4 * static_cast<std::size_t>(r));
    return engine::RoutineRun(in.Word(JTAG_ROUTINE_ENTRY), in.Word(JTAG_ROUTINE_CPSR), in.Word(JTAG_ROUTINE_MASK), low);
}

std::int32_t HandleRoutineEnd(const CommandRecord&, ResultRecord& out) {
    std::uint32_t words[engine::kRoutineResultWords] = {};
    const std::int32_t result = engine::RoutineEnd(words);
    if (result == engine::kOk) {
        for (int i = 0; i < engine::kRoutineResultWords; ++i) out.PutAreaWord(static_cast<std::size_t>(i), words[i]);
        out.SetLength(static_cast<std::int32_t>(words[engine::kRoutineResultWords - 1]));
    }
    return result;
}

}  // namespace host
