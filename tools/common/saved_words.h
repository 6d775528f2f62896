// Memory as the program and GDB are to see it. Where a tool has put the
// breakpoint pattern (a software breakpoint, the SWI catch on the vector),
// a read on the program's behalf (a semihosting buffer) or GDB's (memory
// packets, checksums) shows the bytes the pattern replaced, as long as the
// pattern is still there; where the program has written over it since,
// memory shows what the program wrote.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tools {

// One span a pattern covers: the `count` bytes it replaced at [at, at + count).
struct SavedSpan {
    std::uint32_t at;
    const std::uint8_t* saved;
    std::uint32_t count;
};

class SavedWords {
public:
    virtual ~SavedWords() = default;
    // Every span under a pattern this holder put in memory.
    virtual void ForEachSpan(const std::function<void(const SavedSpan&)>& each) const = 0;
    // bytes were read from [address, address + bytes->size()): the saved
    // bytes go over them wherever a span overlaps and memory still holds the
    // pattern byte.
    void ShowSaved(std::uint32_t address, std::vector<std::uint8_t>* bytes) const;
};

// Every source's saved bytes over a read.
void ShowSavedAll(const std::vector<const SavedWords*>& sources, std::uint32_t address,
                  std::vector<std::uint8_t>* bytes);

// Whether a pattern of any source lies in [address, address + length) with
// saved bytes other than the pattern's: memory there is not the program's.
bool SavedWithin(const std::vector<const SavedWords*>& sources, std::uint32_t address, std::uint32_t length);

}  // namespace tools
