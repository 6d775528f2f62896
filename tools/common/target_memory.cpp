/*
 * Maps reads and writes of arbitrary byte ranges onto word-aligned client calls. A read widens the
 * range to its covering words, fetches them in one call and copies out the wanted slice. A write
 * is split into an unaligned head, a run of whole words and a short tail. The first failing step
 * ends the call, so the parts of a write before it have already been sent.
 */
#include "tools/common/target_memory.h"

#include <cstring>

namespace tools {

namespace {

constexpr std::uint32_t kWordMask = 3;

// The caller keeps first + count within 4, the size of the word buffer.
Status PatchWord(JtagClient& client, std::uint32_t wordAddress, unsigned first, const std::uint8_t* bytes,
                 unsigned count, bool verify) {
    std::uint8_t word[4];
    Status s = client.ReadMemory(wordAddress, word, 4);
    if (!s) return s;
    std::memcpy(word + first, bytes, count);
    return client.WriteMemory(wordAddress, word, 4, verify);
}

}  // namespace

bool RangeFits(std::uint32_t address, std::uint64_t length) {
    return static_cast<std::uint64_t>(address) + length <= 0x100000000ull;
}

Status ReadTarget(JtagClient& client, std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    if (length == 0) return Status::Ok();
    if (!RangeFits(address, length)) return Status::Fail("address range wraps past 0xffffffff");
    std::uint32_t first = address & ~kWordMask;
    // Computed in 64 bits because a range may end exactly at 0x100000000. For address 0x1003 and
    // length 2, first is 0x1000, end is 0x1008, span is 8 and skip is 3.
    std::uint64_t end = (static_cast<std::uint64_t>(address) + length + kWordMask) & ~std::uint64_t{kWordMask};
    std::uint64_t span = end - first;
    if (span > 0x7FFFFFFFu) return Status::Fail("read too long");
    std::vector<std::uint8_t> words(static_cast<std::size_t>(span));
    Status s = client.ReadMemory(first, words.data(), static_cast<std::uint32_t>(span));
    if (!s) return s;
    std::size_t skip = address - first;
    bytes->assign(words.begin() + static_cast<std::ptrdiff_t>(skip),
                  words.begin() + static_cast<std::ptrdiff_t>(skip + length));
    return s;
}

Status WriteTarget(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                   bool verify) {
    if (length == 0) return Status::Ok();
    if (!RangeFits(address, length)) return Status::Fail("address range wraps past 0xffffffff");
    std::uint32_t done = 0;
    unsigned lead = address & kWordMask;
    if (lead != 0) {
        unsigned n = 4 - lead;
        // A short write can end inside its first word: address 0x1001 with length 1 patches one
        // byte, not three.
        if (n > length) n = length;
        Status s = PatchWord(client, address & ~kWordMask, lead, bytes, n, verify);
        if (!s) return s;
        done = n;
    }
    std::uint32_t whole = (length - done) & ~kWordMask;
    if (whole != 0) {
        Status s = client.WriteMemory(address + done, bytes + done, whole, verify);
        if (!s) return s;
        done += whole;
    }
    if (done < length) return PatchWord(client, address + done, 0, bytes + done, length - done, verify);
    return Status::Ok();
}

}  // namespace tools
