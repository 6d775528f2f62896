// Where a program's memory is, as the tool knows it: semihosting calls touch
// nothing outside these ranges, refuse to fill a buffer that lies in memory
// the bus does not write (ROM), and place the program's stack and heap in
// its RAM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

struct MemoryRange {
    std::uint32_t base;
    std::uint64_t size;
    bool readOnly = false;  // the bus ignores writes there (ROM)
};

class TargetRanges {
public:
    void Add(std::uint32_t base, std::uint64_t size, bool readOnly = false) {
        ranges_.push_back({base, size, readOnly});
    }
    // [address, address + length) lies wholly in one range (any range when
    // the list is empty: the whole address space).
    bool Contains(std::uint32_t address, std::uint64_t length) const;
    // Some byte of [address, address + length) lies in a read-only range.
    bool TouchesReadOnly(std::uint32_t address, std::uint64_t length) const;
    bool empty() const { return ranges_.empty(); }
    const std::vector<MemoryRange>& ranges() const { return ranges_; }

private:
    std::vector<MemoryRange> ranges_;
};

// "BASE:SIZE[:ro][,BASE:SIZE[:ro]...]" (":ro" marks read-only memory);
// false on a malformed list.
bool ParseRanges(const std::string& text, TargetRanges* ranges);

// The simulated board's RAM and ROM as its configuration gives them (its
// default RAM when nothing does): what semihosting may touch there when the
// user names no ranges. (For a real board the default is the whole address
// space, with nothing known of its RAM.)
TargetRanges SimBoardRanges();

class BoardDescription;
// The memory a board description gives: its RAM, and its ROM and flash as
// read-only (the bus does not program flash: a buffer there is never
// filled). Empty when the description knows no RAM (a real board without
// a file, or a file without ram=): then nothing limits the calls.
TargetRanges BoardRanges(const BoardDescription& board);

}  // namespace tools
