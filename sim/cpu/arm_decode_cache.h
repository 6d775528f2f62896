// The core's cache of decoded ARM instruction words.
//
// An entry is keyed by the instruction word itself, so it never needs
// invalidating when memory changes. The block is taken zeroed from calloc
// (an all-zero entry is an empty one) rather than cleared by the core: a
// block this large comes straight from fresh mapped pages, which calloc
// knows are zero already, so a new core costs no clearing of 192 KiB and
// touches only the pages its program's words fall on. Programs that build a
// board per run (the fuzz harnesses, for every input) would otherwise spend
// much of their time faulting in and clearing that memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

#include "sim/cpu/decode.h"

namespace sim {

class ArmDecodeCache {
public:
    struct Entry {
        std::uint32_t word;
        bool valid;  // false in a zeroed entry
        Op op;
    };
    static_assert(std::is_trivially_destructible_v<Entry>, "entries live in calloc'd storage");
    static constexpr unsigned kEntries = 4096;

    ArmDecodeCache() : block_(static_cast<Entry*>(std::calloc(kEntries, sizeof(Entry)))) {
        if (block_ == nullptr) throw std::bad_alloc();
    }
    ~ArmDecodeCache() { std::free(block_); }
    ArmDecodeCache(const ArmDecodeCache&) = delete;
    ArmDecodeCache& operator=(const ArmDecodeCache&) = delete;

    // The entry a word is kept in (a multiplicative hash onto 12 bits).
    Entry& For(std::uint32_t word) { return block_[(word * 2654435761u) >> 20]; }

private:
    static_assert(kEntries == 1u << 12, "For() hashes onto 12 bits");
    Entry* block_;
};

}  // namespace sim
