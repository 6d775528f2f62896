// Commands 33, 34, 36, 37, 38 and 67: the target session and the
// EmbeddedICE dump.
#include "base/byte_order.h"
#include "engine/memory_map.h"
#include "engine/session.h"
#include "host/commands.h"

namespace host {

static_assert(engine::kIceDumpWords == JTAG_ICE_DUMP_WORDS, "the dump fills the documented words");

engine::AttachResult HandleAttach(const CommandRecord& in, ResultRecord&) {
    // The byte order is kept whether or not the attach then succeeds.
    engine::SetByteOrder(in.Int(JTAG_ATTACH_BYTE_ORDER) == JTAG_BIG_ENDIAN);
    const engine::AttachResult result = engine::TargetAttach();
    if (result == engine::AttachResult::kOk) engine::MemMapClear();
    return result;
}

engine::SysDownResult HandleSysDown(const CommandRecord&, ResultRecord&) { return engine::TargetSysDown(); }

engine::StateResult HandleRun(const CommandRecord&, ResultRecord&) { return engine::TargetRun(); }

// On success the PC where the core stopped is the command's value, in the
// length field and in the first word of the area.
engine::StopResult HandleStop(const CommandRecord&, ResultRecord& out) {
    std::uint32_t stopPc = 0;
    const engine::StopResult result = engine::TargetStop(&stopPc);
    if (result == engine::StopResult::kOk) {
        out.SetLength(static_cast<std::int32_t>(stopPc));
        out.PutAreaWord(0, stopPc);
    }
    return result;
}

engine::AttachResult HandleReset(const CommandRecord&, ResultRecord&) { return engine::TargetReset(); }

engine::DumpResult HandleReadIce(const CommandRecord&, ResultRecord& out) {
    std::uint32_t words[engine::kIceDumpWords] = {};
    const engine::DumpResult result = engine::ReadIceRegs(words);
    if (result != engine::DumpResult::kOk) return result;
    std::uint8_t bytes[sizeof words];
    for (int i = 0; i < engine::kIceDumpWords; ++i) base::StoreLe32(bytes + 4 * i, words[i]);
    out.SetData(bytes, sizeof bytes);
    return result;
}

}  // namespace host
