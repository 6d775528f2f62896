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
#include "tools/common/flash/efc_driver.h"
#include "tools/common/flash/routine_stream.h"

namespace tools {

namespace {

constexpr std::uint32_t kOpStream = EFC_OP_STREAM;
constexpr std::uint32_t kStreamKey = EFC_STREAM_KEY;  // the header check

}  // namespace

Status EfcDriver::ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                                  std::uint32_t* done) {
    *done = 0;
    TargetRoutine* r = routine();
    if (r == nullptr || length == 0) return Status::Ok();
    StreamProtocol protocol;
    protocol.key = kStreamKey;
    protocol.blockBytes = SAM7_PAGE_SIZE;
    protocol.unitBytes = 4;
    protocol.limit = [](std::uint32_t) { return kPageTimeout; };
    protocol.failure = [](const std::array<std::uint32_t, 4>& out) { return RoutineOutcome(out); };
    return ProgramByStream(*r, {kOpStream, 0, 0, 0, 0}, protocol, 0, address, bytes, length, done);
}

}  // namespace tools
