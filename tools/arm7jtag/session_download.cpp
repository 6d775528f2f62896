// A download's RAM segments: through the comms channel's loader where a
// work area is known (falling back to the fast write as it must), else the
// library's download; verified (unless --no-verify) by a checksum on the
// target where a work area is known, else by reading back.
#include <vector>

#include "base/numbers.h"
#include "tools/arm7jtag/session.h"
#include "tools/common/target_crc.h"
#include "tools/common/target_memory.h"
#include "tools/common/verify.h"
#include "tools/common/work_area.h"

namespace cli {

using tools::Status;

namespace {

// Up to this many bytes are verified by reading them back.
constexpr std::uint32_t kReadBackBytes = 256;

}  // namespace

Status Session::DownloadRam(const tools::Segment& seg, std::uint32_t pc, bool verify) {
    const std::uint32_t length = static_cast<std::uint32_t>(seg.bytes.size());
    const bool streams = stream_ && !streamLost_ && workArea_ && length >= tools::kMinStreamBytes;
    const bool onTarget = verify && workArea_.has_value();
    if (onTarget && tools::WorkAreaOverlaps(*workArea_, seg.address, length))
        return Status::Fail("the work area " + base::Hex32(workArea_->base) + "+" + std::to_string(workArea_->size) +
                            " overlaps the segment at " + base::Hex32(seg.address) +
                            ": the checksum cannot run on the target (refused; name another work-area= in --board)");
    if (!streams && !onTarget) {
        progress_.set_bytes(seg.bytes.size());
        Status s = client_.Download(seg.address, pc, seg.bytes.data(), length, false);
        if (s && verify) s = tools::VerifyTarget(client_, seg.address, seg.bytes.data(), length);
        if (s) std::fprintf(out_, "loaded %u bytes at %s%s\n", length, base::Hex32(seg.address).c_str(),
                            verify ? ", verified" : "");
        return s;
    }
    std::string how;
    tools::StreamOutcome outcome;
    if (streams) {
        Status s = tools::StreamedWrite(client_, *workArea_, &breaks_, seg.address, seg.bytes.data(), length,
                                        streamOptions_, &outcome);
        if (!s) return s;
        // Later streams start with the pad bits that kept the loader fed.
        if (outcome.lost && !outcome.fallback.empty()) streamLost_ = true;
        streamOptions_.pad = outcome.pad;
        how = outcome.fallback.empty() ? " (streamed)"
                                       : " (streamed " + std::to_string(outcome.streamed) + ", fast write " +
                                             std::to_string(outcome.written) + ": " + outcome.fallback + ")";
        s = client_.SetRegister("pc", pc);
        if (!s) return s;
    } else {
        Status s = client_.Download(seg.address, pc, seg.bytes.data(), length, false);
        if (!s) return s;
    }
    if (verify) {
        // What the loader confirmed is verified already (it answered for the
        // memory read back); the rest: the part word before the streamed
        // words, and everything after them.
        const std::uint32_t lead = outcome.streamed != 0 ? (4 - (seg.address & 3u)) & 3u : 0;
        const std::uint32_t after = lead + outcome.streamed;
        const std::uint8_t* bytes = seg.bytes.data();
        Status s = lead != 0 ? tools::VerifyTarget(client_, seg.address, bytes, lead) : Status::Ok();
        if (s && after < length) {
            const std::uint32_t at = seg.address + after, n = length - after;
            s = onTarget && n > kReadBackBytes ? tools::VerifyOnTarget(client_, *workArea_, &breaks_, at, bytes + after, n)
                                               : tools::VerifyTarget(client_, at, bytes + after, n);
        }
        if (!s) return s;
    }
    std::fprintf(out_, "loaded %u bytes at %s%s%s\n", length, base::Hex32(seg.address).c_str(), how.c_str(),
                 !verify ? "" : onTarget ? ", verified on the target" : ", verified");
    return Status::Ok();
}

}  // namespace cli
