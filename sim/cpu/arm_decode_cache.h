// The core's cache of decoded ARM instruction words.
//
// An entry is keyed by the instruction word itself, so what a block holds is
// valid for every core: it never needs invalidating, neither when memory
// changes nor when it passes from one core to another. A core that goes away
// hands its block to a small pool and the next core built takes it, instead
// of mapping, faulting in and clearing a fresh 192 KiB (programs that build
// a board per run, as the fuzz harnesses do for every input, would otherwise
// spend much of their time there).
#pragma once

#include <cstdint>
#include <memory>

#include "sim/cpu/decode.h"

namespace sim {

class ArmDecodeCache {
public:
    struct Entry {
        std::uint32_t word = 0;
        bool valid = false;
        Op op;
    };
    static constexpr unsigned kEntries = 4096;

    ArmDecodeCache();   // a block from the pool, else a new empty one
    ~ArmDecodeCache();  // the block back to the pool
    ArmDecodeCache(const ArmDecodeCache&) = delete;
    ArmDecodeCache& operator=(const ArmDecodeCache&) = delete;

    // The entry a word is kept in (a multiplicative hash onto 12 bits).
    Entry& For(std::uint32_t word) { return block_[(word * 2654435761u) >> 20]; }

private:
    std::unique_ptr<Entry[]> block_;
};

}  // namespace sim
