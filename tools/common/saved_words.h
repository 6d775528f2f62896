// Memory as the program and GDB are to see it. Where a tool has put the
// breakpoint pattern (a software breakpoint, the SWI catch on the vector),
// a read on the program's behalf (a semihosting buffer) or GDB's (memory
// packets, checksums) shows the bytes the pattern replaced, as long as the
// pattern is still there; where the program has written over it since,
// memory shows what the program wrote.
#pragma once

#include <cstdint>
#include <vector>

namespace tools {

class SavedWords {
public:
    virtual ~SavedWords() = default;
    // bytes were read from [address, address + bytes->size()).
    virtual void ShowSaved(std::uint32_t address, std::vector<std::uint8_t>* bytes) const = 0;
};

// One span the pattern covers: the `count` saved bytes of [span, span +
// count) go over the bytes read from `address` wherever they overlap and
// memory still holds the pattern byte.
void ShowSavedSpan(std::uint32_t span, const std::uint8_t* saved, std::uint32_t count, std::uint32_t address,
                   std::vector<std::uint8_t>* bytes);

// Every source's saved bytes over a read.
void ShowSavedAll(const std::vector<const SavedWords*>& sources, std::uint32_t address,
                  std::vector<std::uint8_t>* bytes);

// Whether a pattern of any source lies in [address, address + length) with
// saved bytes other than the pattern's: memory there is not the program's.
bool SavedWithin(const std::vector<const SavedWords*>& sources, std::uint32_t address, std::uint32_t length);

}  // namespace tools
