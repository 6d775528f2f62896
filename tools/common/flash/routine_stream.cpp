#include "tools/common/flash/routine_stream.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "base/byte_order.h"
#include "base/numbers.h"
#include "tools/common/dcc_stream.h"
#include "tools/common/stream_checksum.h"

namespace tools {

namespace {

// The receipt is due a few instructions after the last word.
constexpr int kReceiptPolls = 8;
constexpr auto kReceiptTimeout = std::chrono::milliseconds(200);
// Between looks for the checksum, a look whether the routine has ended.
constexpr int kAnswerPolls = 4;
constexpr auto kEndTimeout = std::chrono::milliseconds(1000);
const std::string kWhat = "program";
// Pad bits before each word: none (a core at 20 cycles an access takes each
// word with time to spare), then enough for a core that runs a cycle an
// access (the routines' word loops are about 16 cycles).
constexpr int kPads[] = {0, 24};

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
            if (Status s = client_.DccRead(&words); !s) return s;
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

Status StreamBlocks(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                    const StreamProtocol& protocol, int pad, std::uint32_t address, const std::uint8_t* bytes,
                    std::uint32_t length, std::uint32_t* done, bool* lost,
                    const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed) {
    *lost = false;
    const bool big = client.big_endian();
    const std::uint32_t unit = protocol.unitBytes;
    if (Status s = routine.Start(start, kWhat); !s) return s;
    std::array<std::uint32_t, 4> out{};
    auto stop = [&] { (void)routine.Finish(std::chrono::milliseconds(0), &out, kWhat); };
    Answers answers(client);
    std::vector<std::uint8_t> block;
    std::vector<std::uint32_t> words;
    while (*done < length) {
        const std::uint32_t at = address + *done;
        if (client.observer() != nullptr && client.observer()->BreakRequested()) {
            stop();
            return Status::Fail("program: interrupted at " + base::Hex32(at));
        }
        const std::uint32_t n = std::min(protocol.blockBytes, length - *done);
        block.assign(bytes + *done, bytes + *done + n);
        block.resize((n + 3) & ~3u, 0xFF);  // the last word's other half is not programmed
        words = {at, n / unit, at ^ (n / unit) ^ protocol.key};
        for (std::uint32_t i = 0; i < block.size(); i += 4) words.push_back(base::Load32(block.data() + i, big));
        std::uint32_t sum = 0;
        for (std::uint32_t i = 0; i < n; i += unit)
            sum = StreamChecksumStep(sum, base::LoadTarget(block.data() + i, unit, big));

        Status s = DccStream(client, words.data(), static_cast<std::uint32_t>(words.size()), pad);
        std::uint32_t answer = 0;
        bool arrived = false;
        if (s) s = answers.Next(kReceiptPolls, kReceiptTimeout, &answer, &arrived);
        if (!s) {
            stop();
            return s;
        }
        if (!arrived || answer != kStreamReceived) {
            *lost = true;  // the routine waits for the words it missed
            stop();
            return Status::Ok();
        }
        // Programming: the checksum comes, or the routine ends on a failure.
        const std::chrono::milliseconds limit = protocol.limit(n);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        arrived = false;
        while (s && !arrived && std::chrono::steady_clock::now() < deadline) {
            s = answers.Next(kAnswerPolls, limit, &answer, &arrived);
            if (s && !arrived && client.GetStatus().dbgack()) break;
        }
        if (!s) {
            stop();
            return s;
        }
        if (!arrived) {
            s = routine.Finish(std::chrono::milliseconds(0), &out, kWhat);
            if (s) s = protocol.failure(out);
            if (s) s = Status::Fail("program: the flash routine stopped without answering");
            return Status::Fail(s.message() + " (programming " + base::Hex32(at) + ")");
        }
        if (answer != sum) {
            stop();
            return Status::Fail("program: the flash at " + base::Hex32(at) + ".." + base::Hex32(at + n - 1) +
                                " does not hold the block streamed (checksum " + base::Hex32(answer) + ", not " +
                                base::Hex32(sum) + ")");
        }
        confirmed(at, n);
        *done += n;
    }
    const std::uint32_t end[3] = {0, 0, protocol.key};
    Status s = DccStream(client, end, 3, pad);
    if (s) s = routine.Finish(kEndTimeout, &out, kWhat);
    if (s && out[0] != 0) s = Status::Fail("program: the flash routine ended its stream with " + std::to_string(out[0]));
    return s;
}

Status StreamRange(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                   const StreamProtocol& protocol, int pad, std::uint32_t address, const std::uint8_t* bytes,
                   std::uint32_t length, std::uint32_t* done, bool* lost,
                   const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed) {
    *lost = false;
    if (*done >= length) return Status::Ok();
    const bool big = client.big_endian();
    const std::uint32_t unit = protocol.unitBytes;
    const std::uint32_t from = address + *done, rest = length - *done;
    const std::uint32_t blocks = (rest + protocol.blockBytes - 1) / protocol.blockBytes;
    // Without pad bits the core takes the next block while it programs one.
    const bool overlap = pad == 0;
    auto blockAt = [&](std::uint32_t i) { return from + i * protocol.blockBytes; };
    auto blockBytes = [&](std::uint32_t i) { return std::min(protocol.blockBytes, rest - i * protocol.blockBytes); };
    auto blockSum = [&](std::uint32_t i) {
        std::uint32_t sum = 0;
        const std::uint8_t* b = bytes + (blockAt(i) - address);
        for (std::uint32_t k = 0; k < blockBytes(i); k += unit)
            sum = StreamChecksumStep(sum, base::LoadTarget(b + k, unit, big));
        return sum;
    };
    std::vector<std::uint32_t> words;
    auto stream = [&](std::uint32_t i, bool header) {
        words.clear();
        if (header) words = {from, rest / unit, from ^ (rest / unit) ^ protocol.key};
        const std::uint8_t* b = bytes + (blockAt(i) - address);
        const std::uint32_t n = blockBytes(i);
        for (std::uint32_t k = 0; k < n; k += 4) {
            std::uint8_t w[4] = {0xFF, 0xFF, 0xFF, 0xFF};  // the last word's other half is not programmed
            std::copy(b + k, b + std::min(n, k + 4), w);
            words.push_back(base::Load32(w, big));
        }
        return DccStream(client, words.data(), static_cast<std::uint32_t>(words.size()), pad);
    };

    if (Status s = routine.Start(start, kWhat); !s) return s;
    std::array<std::uint32_t, 4> out{};
    auto stop = [&] { (void)routine.Finish(std::chrono::milliseconds(0), &out, kWhat); };
    Answers answers(client);
    std::uint32_t sent = 0, receipts = 0;
    // The receipt of the block last streamed, due within a few reads.
    auto receipt = [&](bool* got) {
        std::uint32_t answer = 0;
        bool arrived = false;
        Status s = answers.Next(kReceiptPolls, kReceiptTimeout, &answer, &arrived);
        *got = s && arrived && answer == kStreamReceived;
        if (*got) ++receipts;
        return s;
    };
    auto lostAt = [&] {
        *lost = true;  // the routine waits for the words it missed
        stop();
        return Status::Ok();
    };
    Status s = stream(0, true);
    sent = 1;
    bool got = false;
    if (s) s = receipt(&got);
    if (!s) return stop(), s;
    if (!got) return lostAt();
    if (overlap && blocks > 1) {
        if (s = stream(1, false); !s) return stop(), s;
        sent = 2;
    }
    for (std::uint32_t i = 0; i < blocks; ++i) {
        if (client.observer() != nullptr && client.observer()->BreakRequested()) {
            stop();
            return Status::Fail("program: interrupted at " + base::Hex32(blockAt(i)));
        }
        // The block's checksum; the next block's receipt may come before it.
        const std::uint32_t sum = blockSum(i);
        const std::chrono::milliseconds limit = protocol.limit(blockBytes(i));
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool programmed = false, ended = false;
        while (s && !programmed && !ended && std::chrono::steady_clock::now() < deadline) {
            std::uint32_t answer = 0;
            bool arrived = false;
            s = answers.Next(kAnswerPolls, limit, &answer, &arrived);
            if (s && !arrived && client.GetStatus().dbgack()) {
                // Ended: its last answer may have come just before.
                ended = true;
                s = answers.Next(1, limit, &answer, &arrived);
            }
            if (!s || !arrived) continue;
            if (answer == sum) {
                programmed = true;
            } else if (answer == kStreamReceived && receipts < sent) {
                ++receipts;
            } else {
                stop();
                return Status::Fail("program: the flash at " + base::Hex32(blockAt(i)) + ".." +
                                    base::Hex32(blockAt(i) + blockBytes(i) - 1) +
                                    " does not hold the block streamed (checksum " + base::Hex32(answer) +
                                    ", not " + base::Hex32(sum) + ")");
            }
        }
        if (!s) return stop(), s;
        if (!programmed) {
            s = routine.Finish(std::chrono::milliseconds(0), &out, kWhat);
            if (s) s = protocol.failure(out);
            if (s) s = Status::Fail("program: the flash routine stopped without answering");
            return Status::Fail(s.message() + " (programming " + base::Hex32(blockAt(i)) + ")");
        }
        confirmed(blockAt(i), blockBytes(i));
        *done += blockBytes(i);
        // Every block streamed so far must be in: one that is not lost words.
        while (receipts < sent) {
            if (s = receipt(&got); !s) return stop(), s;
            if (!got) return lostAt();
        }
        if (sent < blocks && (overlap || sent == i + 1)) {
            if (s = stream(sent, false); !s) return stop(), s;
            ++sent;
            if (!overlap) {
                if (s = receipt(&got); !s) return stop(), s;
                if (!got) return lostAt();
            }
        }
    }
    s = routine.Finish(kEndTimeout, &out, kWhat);
    if (s && out[0] != 0) s = Status::Fail("program: the flash routine ended its stream with " + std::to_string(out[0]));
    return s;
}

Status StreamWithPads(JtagClient& client, TargetRoutine& routine, const std::array<std::uint32_t, 5>& start,
                      const StreamProtocol& protocol, std::uint32_t address, const std::uint8_t* bytes,
                      std::uint32_t length, std::uint32_t* done,
                      const std::function<void(std::uint32_t at, std::uint32_t n)>& confirmed, int* padStep) {
    for (; *padStep < static_cast<int>(std::size(kPads)); ++*padStep) {
        bool lost = false;
        Status s = protocol.range ? StreamRange(client, routine, start, protocol, kPads[*padStep], address, bytes,
                                                length, done, &lost, confirmed)
                                  : StreamBlocks(client, routine, start, protocol, kPads[*padStep], address, bytes,
                                                 length, done, &lost, confirmed);
        if (!s || !lost) return s;
    }
    return Status::Ok();
}

}  // namespace tools
