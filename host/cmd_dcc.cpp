// Commands 97, 98 and 110: the debug comms channel, read and written while
// the target runs or is halted.
#include "engine/dcc.h"
#include "engine/dcc_stream.h"
#include "engine/result_codes.h"
#include "host/commands.h"

namespace host {

namespace {

static_assert(engine::kDccMaxWords == JTAG_DCC_MAX_WORDS);
static_assert(JTAG_DCC_MAX_WORDS * 4 <= JTAG_OUT_AREA_SIZE);
static_assert(engine::kDccStreamMaxWords == JTAG_DCC_STREAM_MAX_WORDS);
static_assert(engine::kDccStreamMaxPad == JTAG_DCC_STREAM_MAX_PAD);

}  // namespace

// The words the target sent, in its order: their number in the length
// field, the words little-endian in the area.
engine::DccResult HandleDccRead(const CommandRecord& in, ResultRecord& out) {
    std::uint32_t words[engine::kDccMaxWords] = {};
    int count = 0;
    const engine::DccResult result = engine::DccRead(words, in.Int(JTAG_DCC_READ_COUNT), &count);
    if (result == engine::DccResult::kOk) {
        for (int i = 0; i < count; ++i) out.PutAreaWord(static_cast<std::size_t>(i), words[i]);
        out.SetLength(count);
    }
    return result;
}

// One word for the target: the length field says whether it was written.
engine::DccResult HandleDccWrite(const CommandRecord& in, ResultRecord& out) {
    int written = 0;
    const engine::DccResult result = engine::DccWrite(in.Word(JTAG_DCC_WRITE_WORD), &written);
    if (result == engine::DccResult::kOk) out.SetLength(written);
    return result;
}

// A block of words streamed into the channel: the length field says how
// many were sent.
engine::DccResult HandleDccStream(const CommandRecord& in, ResultRecord& out) {
    int sent = 0;
    const engine::DccResult result =
        engine::DccStream(static_cast<const std::uint32_t*>(in.Pointer(JTAG_DCC_STREAM_WORDS)),
                          in.Int(JTAG_DCC_STREAM_COUNT), in.Int(JTAG_DCC_STREAM_PAD), &sent);
    out.SetLength(sent);
    return result;
}

}  // namespace host
