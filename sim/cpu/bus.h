// The ARM7TDMI's memory interface as the core drives it, one cycle at a time.
//
// Every cycle the core either makes a memory access (an opcode fetch, a data
// read or a data write) or an internal cycle with nMREQ high. Each access
// carries the signals the EmbeddedICE comparators watch: address, data,
// nOPC (fetch or data), nRW, MAS, nTRANS, TBIT. The data bus is always 32
// bits wide: on a read the memory drives the whole word that holds the
// address (the core picks the byte lane itself, by address bits and BIGEND);
// on a write the core drives the value replicated over every lane of its
// size and the memory stores only the lanes the size and address select.
#pragma once

#include <cstdint>

namespace sim {

// MAS[1:0]
enum class Mas : std::uint8_t { Byte = 0, Half = 1, Word = 2 };

enum class CycleType : std::uint8_t {
    Fetch,     // opcode fetch: nOPC = 0, nRW = 0
    Read,      // data read:    nOPC = 1, nRW = 0
    Write,     // data write:   nOPC = 1, nRW = 1
    Internal,  // nMREQ = 1: no memory access
};

struct BusCycle {
    CycleType type = CycleType::Internal;
    std::uint32_t address = 0;
    Mas mas = Mas::Word;
    bool sequential = false;  // SEQ
    bool privileged = false;  // nTRANS = 1
    bool thumb = false;       // TBIT
    bool locked = false;      // LOCK (SWP)
    std::uint32_t data = 0;   // Write: the value the core drives; Fetch/Read: the value taken in
    bool operator==(const BusCycle&) const = default;
};

// A memory system behind the core. Accesses report an abort through the
// return value (ABORT input high for that cycle).
class Bus {
public:
    virtual ~Bus() = default;
    // Fills cycle.data with the 32-bit word on the data bus. Returns false
    // when the access aborts.
    virtual bool Read(BusCycle& cycle) = 0;
    // Stores cycle.data under cycle.mas. Returns false when it aborts.
    virtual bool Write(const BusCycle& cycle) = 0;
};

}  // namespace sim
