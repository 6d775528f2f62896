#include "tools/common/routine_call.h"

namespace tools {

Status RoutineRun(JtagClient& client, std::uint32_t entry, std::uint32_t cpsr, const std::array<std::uint32_t, 5>* in) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_ROUTINE_RUN);
    rec.Set32(JTAG_ROUTINE_ENTRY, entry);
    rec.Set32(JTAG_ROUTINE_CPSR, cpsr);
    std::uint32_t mask = 0;
    if (in != nullptr)
        for (std::size_t r = 0; r < in->size(); ++r) {
            rec.Set32(JTAG_ROUTINE_LOW + 4 * r, (*in)[r]);
            mask |= 1u << r;
        }
    rec.Set32(JTAG_ROUTINE_MASK, mask);
    const Reply r = client.Send(rec);
    if (r.status != 0) return Status::Fail("running the routine: " + r.Text());
    return Status::Ok();
}

Status RoutineEnd(JtagClient& client, std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS>* out) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_ROUTINE_END);
    const Reply r = client.Send(rec);
    if (r.status != 0) return Status::Fail("stopping the routine: " + r.Text());
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = r.Word(i);
    return Status::Ok();
}

}  // namespace tools
