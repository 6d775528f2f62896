// Commands 65 and 66: registers by name, by bank keyword and by list of names.
#include "host/commands.h"
#include "base/byte_order.h"
#include "host/regnames.h"
#include "engine/result_codes.h"

namespace host {

namespace {

// Copies a text slot of the record into a terminated buffer, so that the
// name lookup never reads past the slot.
struct SlotText {
    char text[host::kRegNameField + 1] = {};
};

SlotText ReadSlot(const CommandRecord& in, std::size_t offset, std::size_t slot) {
    SlotText t;
    in.Text(offset, slot, t.text, sizeof t.text);
    return t;
}

// The registers read as the command's data. A read refused outside the
// halted states stays a state error; every other failure is a bad name,
// keyword or count.
engine::RegResult Answer(const host::RegReadResult& r, ResultRecord& out) {
    if (r.code == engine::RegResult::kErrState) return engine::RegResult::kErrState;
    if (r.code != engine::RegResult::kOk) return engine::RegResult::kErrParam;
    std::uint8_t bytes[sizeof r.words];
    for (int i = 0; i < r.count; ++i) base::StoreLe32(bytes + 4 * i, r.words[i]);
    out.SetData(bytes, static_cast<std::size_t>(r.count) * 4);
    return engine::RegResult::kOk;
}

}  // namespace

engine::RegResult HandleSetReg(const CommandRecord& in, ResultRecord&) {
    const SlotText name = ReadSlot(in, JTAG_SET_REG_NAME, JTAG_REGNAME_SLOT);
    return host::SetRegByName(name.text, in.Word(JTAG_SET_REG_VALUE), sizeof name.text);
}

engine::RegResult HandleReadRegs(const CommandRecord& in, ResultRecord& out) {
    if (in.Int(JTAG_READ_REGS_SELECTOR) == JTAG_READ_REGS_BANK) {
        const SlotText keyword = ReadSlot(in, JTAG_READ_REGS_KEYWORD, JTAG_READ_REGS_KEYWORD_SLOT);
        return Answer(host::ReadRegBank(keyword.text, sizeof keyword.text), out);
    }
    const std::int32_t count = in.Int(JTAG_READ_REGS_COUNT);
    if (count > host::kMaxRegNames) return Answer(host::ReadRegList(nullptr, count), out);
    // Each name is copied out of its slot first.
    char names[host::kMaxRegNames][host::kRegNameField] = {};
    for (std::int32_t k = 0; k < count; ++k)
        in.Text(JTAG_READ_REGS_NAMES + static_cast<std::size_t>(k) * JTAG_REGNAME_SLOT, JTAG_REGNAME_SLOT, names[k],
                sizeof names[k]);
    return Answer(host::ReadRegList(&names[0][0], count), out);
}

}  // namespace host
