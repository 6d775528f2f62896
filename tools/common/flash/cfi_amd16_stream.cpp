// Programming the CFI part from the comms channel: the routine placed in the
// work area takes the range's halfwords streamed by the library's command
// 110 (12 port accesses a word, no handshake per word) in blocks that take
// turns in the two halves of a small buffer, the next block coming in while
// the routine programs one, so no large buffer is saved and put back, the
// stream costs no time of its own beside the part's, and one call of the
// routine serves the whole range (routine_stream.h, StreamRange). Each block
// is answered twice: once its words are in (a block that lost a word is
// never answered: words go at the adapter's pace, and a core too slow for it
// misses some), and once it is programmed, with a checksum of what the flash
// then holds, so a confirmed block is a verified one. After a lost block the
// rest is streamed a block at a time with pad bits; if that loses words too,
// the buffer takes the rest.
#include "tools/common/flash/cfi_amd16_driver.h"
#include "tools/common/flash/routine_stream.h"

namespace tools {

using namespace cfi_amd16_routine;

namespace {

constexpr std::uint32_t kStreamKey = CFI_STREAM_KEY;  // the header check
// A block: the routine's halfwords, two blocks in its buffer,
// which is saved once and put back once; each block costs its two answers
// (a few hundred port accesses).
constexpr std::uint32_t kBlockBytes = CFI_BLOCK_HALVES * 2;
// The shortest range worth the stream's answers and the channel's check.
constexpr std::uint32_t kMinStreamBytes = 4096;

}  // namespace

Status CfiAmd16Driver::ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                                       std::uint32_t* done) {
    *done = 0;
    if (length < kMinStreamBytes) return Status::Ok();
    TargetRoutine* r = nullptr;
    if (Status s = Routine(&r); !s) return s;
    if (r->buffer_size() < 2 * kBlockBytes) return Status::Ok();
    StreamProtocol protocol;
    protocol.key = kStreamKey;
    protocol.blockBytes = kBlockBytes;
    protocol.unitBytes = 2;
    protocol.range = true;
    protocol.limit = [this](std::uint32_t n) { return ProgramLimit(n / 2); };
    protocol.failure = [](const std::array<std::uint32_t, 4>& out) { return ProgramOutcome(out); };
    return ProgramByStream(*r, {kOpStream, region_.base, 0, r->buffer_address(), 0}, protocol, 2 * kBlockBytes, address,
                           bytes, length, done);
}

}  // namespace tools
