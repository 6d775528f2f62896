// Commands 65 and 66: registers by name, by bank keyword and by list of names.
#include "host/commands.h"
#include "host/messages.h"
#include "host/regnames.h"
#include "engine/result_codes.h"

namespace host {

namespace {

constexpr std::int32_t kStatusOk = 0;
constexpr std::int32_t kStatusFail = 1;

// Copies a text slot of the record into a terminated buffer, so that the
// name lookup never reads past the slot.
struct SlotText {
    char text[host::kRegNameField + 1] = {};
};

SlotText ReadSlot(const CommandRecord& in, std::size_t offset, std::size_t slot)
{
    SlotText t;
    in.Text(offset, slot, t.text, sizeof t.text);
    return t;
}

void Answer(const host::RegReadResult& r, ResultRecord& out)
{
    if (r.code == engine::kErrState) {
        Report(out, kStatusFail, Message::StatusError);
        return;
    }
    if (r.code != engine::kOk) {
        Report(out, kStatusFail, Message::InvalidParameters);
        return;
    }
    std::uint8_t bytes[sizeof r.words];
    for (int i = 0; i < r.count; ++i)
        StoreLe32(bytes + 4 * i, r.words[i]);
    out.SetStatus(kStatusOk);
    out.SetData(bytes, static_cast<std::size_t>(r.count) * 4);
}

}  // namespace

std::int32_t HandleSetReg(const CommandRecord& in, ResultRecord&)
{
    const SlotText name = ReadSlot(in, JTAG_SET_REG_NAME, JTAG_REGNAME_SLOT);
    return host::SetRegByName(name.text, in.Word(JTAG_SET_REG_VALUE), sizeof name.text);
}

std::int32_t HandleReadRegs(const CommandRecord& in, ResultRecord& out)
{
    if (in.Int(JTAG_READ_REGS_SELECTOR) == JTAG_READ_REGS_BANK) {
        const SlotText keyword = ReadSlot(in, JTAG_READ_REGS_KEYWORD, JTAG_READ_REGS_KEYWORD_SLOT);
        Answer(host::ReadRegBank(keyword.text, sizeof keyword.text), out);
        return 0;
    }
    const std::int32_t count = in.Int(JTAG_READ_REGS_COUNT);
    if (count > host::kMaxRegNames) {
        Answer(host::ReadRegList(nullptr, count), out);
        return 0;
    }
    // Each name is copied out of its slot first.
    char names[host::kMaxRegNames][host::kRegNameField] = {};
    for (std::int32_t k = 0; k < count; ++k)
        in.Text(JTAG_READ_REGS_NAMES + static_cast<std::size_t>(k) * JTAG_REGNAME_SLOT, JTAG_REGNAME_SLOT, names[k],
                sizeof names[k]);
    Answer(host::ReadRegList(&names[0][0], count), out);
    return 0;
}

}  // namespace host
