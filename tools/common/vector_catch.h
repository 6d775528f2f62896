// Vector catch: the program stops when it takes an exception, at the
// vector's first instruction before its handler runs, and the tool says what
// happened (from the exception mode's r14 and SPSR and the instruction that
// caused it). The tools put a breakpoint on each caught vector: the pattern
// where the vector is RAM, a hardware unit where it is ROM.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/breakpoints.h"
#include "tools/common/jtag_client.h"
#include "tools/common/status.h"

namespace tools {

enum class VectorKind { Undef, Swi, PrefetchAbort, DataAbort, Irq, Fiq };

struct CaughtVector {
    VectorKind kind;
    std::uint32_t address;  // the vector
    const char* mode;       // the library's bank keyword of its mode
    int signal;             // what GDB is told: SIGILL 4, SIGTRAP 5, SIGSEGV 11
};

// The vectors a list like "abort,undef" names (abort: the prefetch and the
// data abort); false with *error for an unknown name.
bool ParseCatchList(const std::string& list, std::vector<CaughtVector>* vectors, std::string* error);
// The caught vector at pc, if any.
const CaughtVector* VectorAt(const std::vector<CaughtVector>& vectors, std::uint32_t pc);

// Puts the pattern on the vector (ARM code) when it is RAM: *ram true. A
// vector that did not take it (ROM) is left as it was, *ram false: the
// caller gives it a hardware unit.
Status PlaceVectorPattern(JtagClient& client, BreakpointBook& book, std::uint32_t vector, bool* ram);

// "data abort at pc 0x… accessing 0x…", "undefined instruction 0x… at 0x…",
// and the like, read from the target halted at the vector.
Status DescribeVectorStop(JtagClient& client, const CaughtVector& v, std::string* text);

}  // namespace tools
