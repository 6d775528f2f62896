// Pages for the EFC through the comms channel: the routine takes each
// page's words straight into the page latch and writes the page, so no RAM
// buffer is saved and put back and one call of the routine serves the
// whole range (routine_stream.h: each page answered on arrival and with the
// checksum of what the flash then holds). A page that lost words is sent
// again with pad bits; if it is lost again, the RAM buffer takes the rest.
#include "base/numbers.h"
#include "firmware/flash/efc_sam7_calls.h"
#include "flash_routine_efc_sam7.h"
#include "sim/flash/sam7_regs.h"
#include "tools/common/dcc_stream.h"
#include "tools/common/flash/efc_driver.h"
#include "tools/common/flash/routine_stream.h"

namespace tools {

namespace {

constexpr std::uint32_t kOpStream = EFC_OP_STREAM;
constexpr std::uint32_t kStreamKey = EFC_STREAM_KEY;  // the header check
constexpr auto kPageLimit = std::chrono::milliseconds(2000);  // a page write is about 6 ms

}  // namespace

Status EfcDriver::ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                                  std::uint32_t* done) {
    *done = 0;
    TargetRoutine* r = routine();
    if (r == nullptr || length == 0) return Status::Ok();
    // A word of the program's in the channel would be taken for ours.
    if (std::uint32_t control = 0; !DccControl(context_.client, &control) || (control & 3u) != 0)
        return Status::Ok();
    StreamProtocol protocol;
    protocol.key = kStreamKey;
    protocol.blockBytes = SAM7_PAGE_SIZE;
    protocol.unitBytes = 4;
    protocol.limit = [](std::uint32_t) { return kPageLimit; };
    protocol.failure = [](const std::array<std::uint32_t, 4>& out) { return RoutineOutcome(out); };
    auto confirm = [&](std::uint32_t at, std::uint32_t n) { Confirm(at, bytes + (at - address), n); };
    Status s = StreamWithPads(context_.client, *r, {kOpStream, 0, 0, 0, 0}, protocol, address, bytes, length, done, confirm,
                              &streamPadStep_);
    if (!s) {
        Status put = Finish();  // stopped where it is; nothing of the routine stays
        return put ? s : Status::Fail(s.message() + "; " + put.message());
    }
    return Status::Ok();
}

}  // namespace tools
