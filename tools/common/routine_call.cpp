#include "tools/common/routine_call.h"

#include "tools/common/target_memory.h"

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

Status RoutineEnd(JtagClient& client, int results, std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS>* out) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_ROUTINE_END);
    rec.Set32(JTAG_ROUTINE_END_RESULTS, static_cast<std::uint32_t>(results));
    const Reply r = client.Send(rec);
    if (r.status != 0) return Status::Fail("stopping the routine: " + r.Text());
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = r.Word(i);
    return Status::Ok();
}

Status WriteShort(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                  bool verify) {
    if ((address & 3u) == 0 && (length & 3u) == 0 && length != 0 && length < JTAG_BACKGROUND_BYTES) {
        CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_WRITE_SHORT_FAST);
        rec.Set32(JTAG_WRITE_VERIFY, verify ? JTAG_VERIFY : 0u);
        rec.Set32(JTAG_WRITE_ADDRESS, address);
        rec.SetPointer(JTAG_WRITE_SOURCE, bytes);
        rec.Set32(JTAG_WRITE_LENGTH, length);
        rec.Set32(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
        if (client.Send(rec).status == 0) return Status::Ok();
    }
    return WriteTarget(client, address, bytes, length, verify);
}

}  // namespace tools
