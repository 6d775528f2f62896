#include "tools/common/streamed_write.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "base/byte_order.h"
#include "base/numbers.h"
#include "target_routine_dcc_loader.h"
#include "tools/common/dcc_stream.h"
#include "tools/common/flash/target_routine.h"
#include "tools/common/stream_checksum.h"
#include "tools/common/target_memory.h"
#include "tools/common/work_area.h"

namespace tools {

namespace {

// The loader's header check (dcc_loader.S): ~(address ^ count).
std::uint32_t HeaderCheck(std::uint32_t address, std::uint32_t count) { return ~(address ^ count); }
constexpr std::uint32_t kWordMask = 3;
constexpr auto kEndTimeout = std::chrono::milliseconds(1000);
const std::string kWhat = "streamed download";
// What dcc_loader.S touches; its answers prove the placed code ran.
const TargetRoutine::Footprint kLoaderFootprint{{"r0", "r1", "r2", "r3", "r4", "r5"}, false, 0};

// The words as the target's loads see them, from bytes in address order.
std::vector<std::uint32_t> TargetWords(const std::uint8_t* bytes, std::uint32_t count, bool bigEndian) {
    std::vector<std::uint32_t> words(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        words[i] = base::Load32(bytes + 4 * i, bigEndian);
    }
    return words;
}

// Streams whole words from `address` through the loader; *confirmed the
// words it answered for. A reason in *why when it stopped short. A block
// that goes unanswered (words lost: the loader waits for the rest) is sent
// again with more pad bits, the loader stopped and started afresh in place
// (its code stays where it is), until options.maxPad.
Status StreamWords(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                   const std::vector<std::uint32_t>& words, const StreamOptions& options, std::uint32_t* confirmed,
                   std::string* why, bool* lost, int* pad) {
    *confirmed = 0;
    *pad = options.pad;
    const auto code = client.big_endian()
                          ? std::span<const std::uint8_t>(target_routine_dcc_loader::kBigEndian)
                          : std::span<const std::uint8_t>(target_routine_dcc_loader::kLittleEndian);
    TargetRoutine loader(client, area, code, book, &kLoaderFootprint);
    Status s = loader.Begin();
    if (s) s = loader.Start(kWhat);
    if (!s) {
        Status put = loader.End();
        return put ? s : put;
    }
    const std::uint32_t total = static_cast<std::uint32_t>(words.size());
    std::vector<std::uint32_t> block;
    for (std::uint32_t at = 0; at < total && s && why->empty();) {
        if (options.stopRequested && options.stopRequested()) {
            s = Status::Fail(kWhat + ": interrupted");
            break;
        }
        const std::uint32_t n = std::min(options.blockWords, total - at);
        const std::uint32_t where = address + 4 * at;
        block.assign({where, n, HeaderCheck(where, n)});
        block.insert(block.end(), words.begin() + at, words.begin() + at + n);
        s = DccStream(client, block.data(), static_cast<std::uint32_t>(block.size()), *pad);
        if (!s) break;
        std::uint32_t answer = 0;
        bool arrived = false;
        s = DccAwaitWord(client, options.answerPolls, options.answerTimeout, &answer, &arrived);
        if (!s) break;
        const std::uint32_t expected = StreamChecksum(words.data() + at, n);
        if (!arrived) {
            *lost = true;
            // The loader waits for the words it lost (or slides over words
            // for the next header): stopped, started again at its entry, it
            // takes the block afresh, a word left in comms data slid over.
            // Not when it has an answer waiting (the channel towards us is
            // then not free for the next one).
            const int next = NextStreamPad(*pad, options.maxPad);
            if (next > *pad) {
                std::array<std::uint32_t, 4> out{};
                Status stopped = loader.Finish(std::chrono::milliseconds(0), &out, kWhat);
                (void)stopped;  // waiting for words, the loader is not at its end
                std::uint32_t control = 1;
                if (client.GetStatus().halted() && DccControl(client, &control) && (control & 2u) == 0 &&
                    loader.Start(kWhat)) {
                    *pad = next;
                    continue;
                }
            }
            *why = "no answer from the loader for the block at " + base::Hex32(where) + " (words lost at " +
                   std::to_string(*pad) + " pad bits)";
        } else if (answer != expected) {
            *why = "the loader's checksum for the block at " + base::Hex32(where) + " is " + base::Hex32(answer) +
                   ", not " + base::Hex32(expected);
        } else {
            *confirmed = (at += n);
        }
    }
    if (s && why->empty()) {
        // Every block is confirmed; the end header lets the loader reach its
        // breakpoint. Finish stops the core wherever it is, so a loader that
        // missed the end costs nothing but the wait.
        const std::uint32_t end[3] = {0, 0, HeaderCheck(0, 0)};
        s = DccStream(client, end, 3, *pad);
        std::array<std::uint32_t, 4> out{};
        Status finished = loader.Finish(kEndTimeout, &out, kWhat);
        (void)finished;  // the words are in place either way
    } else {
        // Stopped where it is; the words it confirmed are in place.
        std::array<std::uint32_t, 4> out{};
        Status stopped = loader.Finish(std::chrono::milliseconds(0), &out, kWhat);
        (void)stopped;  // a loader waiting for words is not at its end
    }
    Status put = loader.End();
    if (!put) return put;
    return s;
}

}  // namespace

int StreamPadForClock(std::uint32_t cyclesPerAccess) {
    if (cyclesPerAccess == 0) return JTAG_DCC_STREAM_MAX_PAD;
    const std::uint32_t accesses = (kLoaderCyclesPerWord + cyclesPerAccess - 1) / cyclesPerAccess;
    if (accesses <= kStreamAccessesPerWord) return 0;
    return static_cast<int>(std::min<std::uint32_t>((accesses - kStreamAccessesPerWord) * kPadBitsPerAccess,
                                                    JTAG_DCC_STREAM_MAX_PAD));
}

int NextStreamPad(int pad, int maxPad) {
    const int slowest = StreamPadForClock(1);
    return std::min(pad < slowest ? slowest : 2 * pad, std::min(maxPad, JTAG_DCC_STREAM_MAX_PAD));
}

std::uint32_t StreamChecksum(const std::uint32_t* words, std::uint32_t count) {
    std::uint32_t sum = count;
    for (std::uint32_t i = 0; i < count; ++i) sum = StreamChecksumStep(sum, words[i]);
    return sum;
}

Status StreamedWrite(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                     const std::uint8_t* bytes, std::uint32_t length, const StreamOptions& options,
                     StreamOutcome* outcome) {
    *outcome = StreamOutcome{};
    outcome->pad = options.pad;
    if (!RangeFits(address, length)) return Status::Fail("address range wraps past 0xffffffff");
    // Whole words through the loader; the part words at either end by the
    // fast write's read-modify-write.
    const std::uint32_t lead = (4 - (address & kWordMask)) & kWordMask;
    const std::uint32_t middle = length > lead ? (length - lead) & ~kWordMask : 0;
    std::uint32_t confirmed = 0;
    if (length < options.minBytes)
        outcome->fallback = "too short to stream";
    else if (WorkAreaOverlaps(area, address, length))
        outcome->fallback = "the work area overlaps the range";
    else if (std::uint32_t control = 0; !DccControl(client, &control) || (control & 3u) != 0)
        outcome->fallback = "the program's comms channel holds a word";
    else if (options.pad < 0 || options.pad > JTAG_DCC_STREAM_MAX_PAD || options.maxPad < 0 || options.blockWords == 0 ||
             options.blockWords + 3 > JTAG_DCC_STREAM_MAX_WORDS)
        return Status::Fail(kWhat + ": pad bits 0.." + std::to_string(JTAG_DCC_STREAM_MAX_PAD) +
                            " and blocks of 1.." + std::to_string(JTAG_DCC_STREAM_MAX_WORDS - 3) + " words");
    else {
        const std::vector<std::uint32_t> words = TargetWords(bytes + lead, middle / 4, client.big_endian());
        Status s = StreamWords(client, area, book, address + lead, words, options, &confirmed, &outcome->fallback,
                               &outcome->lost, &outcome->pad);
        if (!s) return s;
    }
    outcome->streamed = 4 * confirmed;
    // The fast write for everything the loader did not confirm.
    if (lead != 0 && outcome->streamed != 0) {
        Status s = WriteTarget(client, address, bytes, std::min(lead, length), false);
        if (!s) return s;
        outcome->written += std::min(lead, length);
    }
    const std::uint32_t from = outcome->streamed != 0 ? lead + outcome->streamed : 0;
    if (from < length) {
        Status s = WriteTarget(client, address + from, bytes + from, length - from, false);
        if (!s) return s;
        outcome->written += length - from;
    }
    return Status::Ok();
}

}  // namespace tools
