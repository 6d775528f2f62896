// Programming the CFI part from the comms channel: the routine placed in the
// work area takes blocks of halfwords streamed by the library's command 110
// (12 port accesses a word, no handshake per word) into a small buffer and
// programs them, so no large buffer is saved and put back and one call of
// the routine serves the whole range. Each block is answered twice: once its
// words are in (a block that lost a word is never answered: words go at the
// adapter's pace, and a core too slow for it misses some), and once it is
// programmed, with a checksum of what the flash then holds, so a confirmed
// block is a verified one. A block that lost words is streamed again with
// pad bits; if it is lost again, the buffer takes the rest.
#include <algorithm>
#include <array>
#include <deque>
#include <vector>

#include "base/numbers.h"
#include "tools/common/dcc_console.h"
#include "tools/common/dcc_stream.h"
#include "tools/common/flash/cfi_amd16_driver.h"

namespace tools {

using namespace cfi_amd16_routine;

namespace {

constexpr std::uint32_t kStreamKey = 0x5A17F1A5;  // the header check (cfi_amd16.S)
constexpr std::uint32_t kReceived = 0x52454356;   // the routine's answer to a block's words
// A block: 512 halfwords. Its buffer is saved and put back once (about 72
// port accesses a byte); each block costs two answers (a few hundred
// accesses each): about 1 KiB balances the two.
constexpr std::uint32_t kBlockBytes = 1024;
// The shortest range worth the stream's answers and the channel's check.
constexpr std::uint32_t kMinStreamBytes = 4096;
// Pad bits before each word, tried in turn: none (a core at 20 cycles an
// access takes each word with time to spare), then enough for a core that
// runs a cycle an access (the routine's word loop is about 16 cycles).
constexpr int kPads[] = {0, 24};
// The receipt is due a few instructions after the last word.
constexpr int kReceiptPolls = 8;
constexpr auto kReceiptTimeout = std::chrono::milliseconds(200);
// Between looks for the checksum, a look whether the routine has ended.
constexpr int kAnswerPolls = 4;
constexpr auto kEndTimeout = std::chrono::milliseconds(1000);

std::uint32_t Rol1(std::uint32_t v) { return (v << 1) | (v >> 31); }

// The routine's answers in order: a read of the channel may bring two (a
// short block's checksum right behind its receipt).
class Answers {
public:
    explicit Answers(JtagClient& client) : client_(client) {}
    // The next answer, if one comes within polls reads or timeout.
    Status Next(int polls, std::chrono::milliseconds timeout, std::uint32_t* word, bool* arrived) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (int poll = 0; pending_.empty() && poll < polls && std::chrono::steady_clock::now() < deadline; ++poll) {
            std::vector<std::uint32_t> words;
            if (Status s = DccRead(client_, &words); !s) return s;
            pending_.insert(pending_.end(), words.begin(), words.end());
        }
        *arrived = !pending_.empty();
        if (*arrived) {
            *word = pending_.front();
            pending_.pop_front();
        }
        return Status::Ok();
    }

private:
    JtagClient& client_;
    std::deque<std::uint32_t> pending_;
};

}  // namespace

Status CfiAmd16Driver::ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                                       std::uint32_t* done) {
    *done = 0;
    if (length < kMinStreamBytes) return Status::Ok();
    TargetRoutine* r = nullptr;
    if (Status s = Routine(&r); !s) return s;
    if (r->buffer_size() < kBlockBytes) return Status::Ok();
    // A word of the program's in the channel would be taken for ours.
    if (std::uint32_t control = 0; !DccControl(context_.client, &control) || (control & 3u) != 0)
        return Status::Ok();
    if (Status s = r->ReserveBuffer(kBlockBytes); !s) return s;
    for (int pad : kPads) {
        bool lost = false;
        if (Status s = StreamWithPad(pad, address, bytes, length, done, &lost); !s) return s;
        if (!lost) break;
    }
    return Status::Ok();
}

Status CfiAmd16Driver::StreamWithPad(int pad, std::uint32_t address, const std::uint8_t* bytes,
                                     std::uint32_t length, std::uint32_t* done, bool* lost) {
    JtagClient& client = context_.client;
    TargetRoutine* r = routine();
    const std::string what = "program";
    if (Status s = r->Start({kOpStream, region_.base, 0, r->buffer_address(), 0}, what); !s) return s;
    std::vector<std::uint8_t> block;
    std::vector<std::uint32_t> words;
    Answers answers(client);
    auto fail = [this](Status s) {
        Status put = Finish();  // stopped where it is; nothing of the routine stays
        return put ? s : Status::Fail(s.message() + "; " + put.message());
    };
    while (*done < length) {
        if (client.observer() != nullptr && client.observer()->BreakRequested()) {
            std::array<std::uint32_t, 4> out{};
            (void)r->Finish(std::chrono::milliseconds(0), &out, what);
            return fail(Status::Fail("program: interrupted at " + base::Hex32(address + *done)));
        }
        const std::uint32_t n = std::min(kBlockBytes, length - *done);
        const std::uint32_t at = address + *done;
        block.assign(bytes + *done, bytes + *done + n);
        block.resize((n + 3) & ~3u, 0xFF);  // a last odd halfword: its word's other half is not programmed
        words = {at, n / 2, at ^ (n / 2) ^ kStreamKey};
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < block.size(); i += 4) {
            const std::uint8_t* b = block.data() + i;
            words.push_back(client.big_endian() ? (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 |
                                                   std::uint32_t{b[2]} << 8 | b[3])
                                                : (std::uint32_t{b[3]} << 24 | std::uint32_t{b[2]} << 16 |
                                                   std::uint32_t{b[1]} << 8 | b[0]));
        }
        for (std::uint32_t h = 0; h < n / 2; ++h) sum = Rol1(sum) + Half(block, h);
        Status s = DccStream(client, words.data(), static_cast<std::uint32_t>(words.size()), pad);
        std::uint32_t answer = 0;
        bool arrived = false;
        if (s) s = answers.Next(kReceiptPolls, kReceiptTimeout, &answer, &arrived);
        if (!s) return fail(s);
        if (!arrived || answer != kReceived) {
            // Words were lost: the routine waits for them. Stopped, it is
            // started again for this block.
            *lost = true;
            std::array<std::uint32_t, 4> out{};
            (void)r->Finish(std::chrono::milliseconds(0), &out, what);
            return Status::Ok();
        }
        // Programming: the checksum comes, or the routine ends on a failure.
        const auto deadline = std::chrono::steady_clock::now() + ProgramLimit(n / 2);
        arrived = false;
        while (s && !arrived && std::chrono::steady_clock::now() < deadline) {
            s = answers.Next(kAnswerPolls, ProgramLimit(n / 2), &answer, &arrived);
            if (s && !arrived && client.GetStatus().dbgack()) break;
        }
        if (!s) return fail(s);
        if (!arrived) {
            std::array<std::uint32_t, 4> out{};
            s = r->Finish(std::chrono::milliseconds(0), &out, what);
            if (s) s = ProgramOutcome(out);
            if (s) s = Status::Fail("program: the flash routine stopped without answering at " + base::Hex32(at));
            return fail(Status::Fail(s.message() + " (programming " + base::Hex32(at) + ")"));
        }
        if (answer != sum)
            return fail(Status::Fail("program: the flash at " + base::Hex32(at) + ".." +
                                     base::Hex32(at + n - 1) + " does not hold the block streamed (checksum " +
                                     base::Hex32(answer) + ", not " + base::Hex32(sum) + ")"));
        if (!confirmed_.empty() && confirmed_.back().address + confirmed_.back().bytes.size() == at)
            confirmed_.back().bytes.insert(confirmed_.back().bytes.end(), bytes + *done, bytes + *done + n);
        else
            confirmed_.push_back({at, std::vector<std::uint8_t>(bytes + *done, bytes + *done + n)});
        *done += n;
    }
    const std::uint32_t end[3] = {0, 0, kStreamKey};
    Status s = DccStream(client, end, 3, pad);
    std::array<std::uint32_t, 4> out{};
    if (s) s = r->Finish(kEndTimeout, &out, what);
    if (s && out[0] != kDone) s = Status::Fail("program: the flash routine ended its stream with " +
                                               std::to_string(out[0]));
    return s ? s : fail(s);
}

}  // namespace tools
