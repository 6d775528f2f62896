// What a program's start-up code is told of its memory (SYS_HEAPINFO):
// newlib's rdimon start-up takes its stack pointer from the stack base and
// its heap's end from the heap limit, so a program linked the plain way
// (no stack symbol of its own) runs only when these are real.
//
// The tool answers from the memory it knows (TargetRanges: the simulated
// board's RAM, --semihosting-memory) and the pieces of the program it put
// there: the stack sits at the top of the RAM range holding the program,
// 8-byte aligned (the procedure call standard's stack alignment), a stack
// size below it; the heap runs from just past the program's highest piece
// in that range up to the stack. Where the tool knows no RAM for the
// program, nothing is answered and the caller gives zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/target_ranges.h"

namespace tools {

// The block's four words, in the order the program reads them.
struct HeapInfoWords {
    std::uint32_t heapBase = 0;
    std::uint32_t heapLimit = 0;
    std::uint32_t stackBase = 0;
    std::uint32_t stackLimit = 0;
};

constexpr std::uint32_t kDefaultStackBytes = 64 * 1024;  // --semihosting-stack
constexpr std::uint32_t kStackAlign = 8;
constexpr std::uint32_t kMaxStackBytes = 0x7FFFFFF8u;

// --semihosting-stack SIZE: 1 to kMaxStackBytes bytes; nothing when bad.
std::optional<std::uint32_t> ParseStackSize(const std::string& text);
// What the tools say of a bad --semihosting-stack.
std::string StackSizeUsage();

class ProgramMemory {
public:
    explicit ProgramMemory(const TargetRanges& ranges) : ranges_(ranges) {}

    // Rounded up to the stack alignment; 0 is refused by the options.
    void set_stack_size(std::uint32_t bytes);
    // A piece of the program the tool put into memory: its bytes in memory,
    // zero fill included.
    void NoteLoaded(std::uint32_t address, std::uint64_t size);
    // A new program is coming: the pieces noted so far are not its.
    void ForgetImage() { image_.clear(); }
    bool has_image() const { return !image_.empty(); }

    // Nothing when no RAM range is known for the program: none is known at
    // all, or several are and none holds a piece of it. The heap base is 0
    // when the range holds no piece of the program (it runs from elsewhere).
    std::optional<HeapInfoWords> HeapInfo() const;

private:
    const TargetRanges& ranges_;
    std::uint32_t stackBytes_ = kDefaultStackBytes;
    std::vector<MemoryRange> image_;
};

}  // namespace tools
