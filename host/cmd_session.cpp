// Commands 33, 34, 36, 37, 38 and 67: the target session and the
// EmbeddedICE dump.
#include "engine/memory_map.h"
#include "engine/session.h"
#include "host/commands.h"

namespace host {

static_assert(engine::kIceDumpWords == JTAG_ICE_DUMP_WORDS, "the dump fills the documented words");

std::int32_t HandleAttach(const CommandRecord& in, ResultRecord&) {
    // The byte order is kept whether or not the attach then succeeds.
    engine::SetByteOrder(in.Int(JTAG_ATTACH_BYTE_ORDER) == JTAG_BIG_ENDIAN);
    const std::int32_t result = engine::TargetAttach();
    if (result == engine::kOk) engine::MemMapClear();
    return result;
}

std::int32_t HandleSysDown(const CommandRecord&, ResultRecord&) { return engine::TargetSysDown(); }

std::int32_t HandleRun(const CommandRecord&, ResultRecord&) { return engine::TargetRun(); }

// On success the PC where the core stopped is the command's value, in the
// length field and in the first word of the area.
std::int32_t HandleStop(const CommandRecord&, ResultRecord& out) {
    std::uint32_t stopPc = 0;
    const std::int32_t result = engine::TargetStop(&stopPc);
    if (result == engine::kOk) {
        out.SetLength(static_cast<std::int32_t>(stopPc));
        out.PutAreaWord(0, stopPc);
    }
    return result;
}

std::int32_t HandleReset(const CommandRecord&, ResultRecord&) { return engine::TargetReset(); }

std::int32_t HandleReadIce(const CommandRecord&, ResultRecord& out) {
    std::uint32_t words[engine::kIceDumpWords] = {};
    engine::ReadIceRegs(words);
    std::uint8_t bytes[sizeof words];
    for (int i = 0; i < engine::kIceDumpWords; ++i) StoreLe32(bytes + 4 * i, words[i]);
    out.SetData(bytes, sizeof bytes);
    return engine::kOk;
}

}  // namespace host
