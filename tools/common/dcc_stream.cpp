#include "tools/common/dcc_stream.h"

#include <array>
#include <vector>

namespace tools {

namespace {
// Position of comms control in command 67's dump (debug control, debug
// status, comms control, comms data, then the watchpoint units).
constexpr std::size_t kDumpCommsControl = 2;
}  // namespace

Status DccStream(JtagClient& client, const std::uint32_t* words, std::uint32_t count, int pad) {
    CommandRecord rec(JTAG_KIND_LPT, JTAG_CMD_DCC_STREAM);
    rec.SetPointer(JTAG_DCC_STREAM_WORDS, words);
    rec.Set32(JTAG_DCC_STREAM_COUNT, count);
    rec.Set32(JTAG_DCC_STREAM_PAD, static_cast<std::uint32_t>(pad));
    Reply r = client.Send(rec);
    if (r.status != 0) {
        const std::string text = r.Text();
        return Status::Fail(text.empty() ? "comms channel stream failed (status " + std::to_string(r.status) + ")"
                                         : "comms channel stream: " + text);
    }
    if (r.length != static_cast<std::int32_t>(count))
        return Status::Fail("comms channel stream: " + std::to_string(r.length) + " of " + std::to_string(count) +
                            " words sent");
    return Status::Ok();
}

Status DccAwaitWord(JtagClient& client, int polls, std::chrono::milliseconds timeout, std::uint32_t* word,
                    bool* arrived) {
    *arrived = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::uint32_t> words;
    for (int poll = 0; poll < polls && std::chrono::steady_clock::now() < deadline; ++poll) {
        Status s = client.DccRead(&words);
        if (!s) return s;
        if (!words.empty()) {
            if (words.size() != 1)
                return Status::Fail("comms channel: " + std::to_string(words.size()) + " words where one was due");
            *word = words[0];
            *arrived = true;
            return Status::Ok();
        }
    }
    return Status::Ok();
}

Status DccControl(JtagClient& client, std::uint32_t* control) {
    std::array<std::uint32_t, JTAG_ICE_DUMP_WORDS> dump{};
    Status s = client.ReadIce(&dump);
    if (s) *control = dump[kDumpCommsControl];
    return s;
}

}  // namespace tools
