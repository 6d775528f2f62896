// A CFI NOR flash part of the AMD command set, cycle by cycle as its pins
// see them: each Read or Write is one bus cycle of the chip at a word
// address (chip A0 is the lowest address line of the x16 part) with 16 data
// bits. Behaviour follows the part's data sheet:
//
//   read array, autoselect (AA 55 90: manufacturer at 0x00, device at 0x01,
//   sector protection at SA+0x02), CFI query (98 at 0x55), reset (F0),
//   word program (AA 55 A0 PA/PD), unlock bypass (AA 55 20, then A0 PA/PD,
//   left with 90 00), chip erase (AA 55 80 AA 55 10), sector erase
//   (AA 55 80 AA 55 30 at SA, with a time-out in which further SA/30 cycles
//   add sectors), erase suspend (B0) and resume (30).
//
// Unlock and command cycles compare address bits A10..A0 and data bits
// DQ7..DQ0; a cycle out of sequence returns the part to reading array data
// (or to erase-suspend read). While an operation runs every read returns
// status: DQ7 the complement of the bit being programmed (0 while erasing),
// DQ6 toggling on each read, DQ5 set when the operation exceeds its time
// limit (a 0 being programmed back to 1), DQ3 set once the erase has begun,
// DQ2 toggling when the read is in a sector selected for erase.
//
// Protected sectors (set up outside the command set, as a programmer or the
// in-system method with RESET# at high voltage does) read 01 at SA+0x02; a
// program there shows status for about 1 us and changes nothing, an erase
// skips them, and an erase of protected sectors only shows status for
// about 100 us.
//
// Time is the board's cycle count, read through a reference; operations end
// by it, not by how often the part is read.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/flash/cfi_part.h"
#include "sim/flash/flash_store.h"

namespace sim {

class CfiAmdPart {
public:
    // Operation lengths in board cycles.
    struct Timing {
        std::uint64_t program = 1;
        std::uint64_t program_limit = 1;  // when a failing program sets DQ5
        std::uint64_t sector_erase = 1;   // per selected sector
        std::uint64_t chip_erase = 1;
        std::uint64_t erase_window = 1;
        std::uint64_t protected_program = 1;  // status shown for a program of a protected sector
        std::uint64_t protected_erase = 1;    // ... for an erase of protected sectors only
    };
    // The data sheet's typical times in cycles of a clock with cycles_per_us,
    // the operations (not the erase time-out) divided by speedup.
    static Timing TimingFor(const CfiPartFacts& facts, std::uint64_t cycles_per_us, std::uint32_t speedup);

    // The part's cell at word address w is the halfword at byte offset 2w of
    // store.
    CfiAmdPart(const CfiPartFacts& facts, FlashStore& store, const std::uint64_t& now, const Timing& timing);

    // Protects (or unprotects) a sector by its index in address order.
    void SetProtected(std::uint32_t sector, bool on);

    std::uint16_t Read(std::uint32_t word);
    void Write(std::uint32_t word, std::uint16_t data);
    // Completes what has finished by now.
    void Sync();
    // The cycle at which the next operation ends (or its time-out closes);
    // UINT64_MAX when none runs.
    std::uint64_t NextEvent() const;
    // True when a read anywhere returns array data.
    bool ReadsArray() const;

    // What the part is doing, for tests and inspection.
    enum class Mode : std::uint8_t {
        ReadArray,
        Autoselect,
        Query,
        UnlockBypass,
        Programming,
        ProgramFailed,  // DQ5 set, waiting for reset
        EraseWindow,    // sector erase time-out: more sectors may be added
        Erasing,
        EraseSuspended,
    };
    // What the part is doing now (completes what has finished first).
    Mode CurrentMode();
    std::uint32_t Words() const { return facts_.size_bytes / 2; }

private:
    enum class Op : std::uint8_t { None, Program, ProgramFailed, EraseWindow, Erase };
    enum class View : std::uint8_t { Array, Autoselect, Query };

    bool Busy() const { return op_ != Op::None; }
    std::uint16_t Status(std::uint32_t word);
    std::uint16_t AutoselectValue(std::uint32_t word) const;
    std::uint16_t QueryValue(std::uint32_t word) const;
    std::uint32_t SectorOf(std::uint32_t word) const;
    bool SectorSelected(std::uint32_t word) const;
    // Sectors selected for erase that are not protected.
    std::uint64_t SelectedSectors() const;
    void StartProgram(std::uint32_t word, std::uint16_t data);
    void SelectSector(std::uint32_t word);
    void CommandCycle(std::uint32_t word, std::uint8_t command);
    void FinishErase();

    const CfiPartFacts& facts_;
    FlashStore& store_;
    const std::uint64_t& now_;
    Timing timing_;

    Op op_ = Op::None;
    View view_ = View::Array;
    View queryReturn_ = View::Array;  // where reset leaves the query mode
    unsigned cycle_ = 0;              // position in a command sequence
    bool bypass_ = false;
    bool suspended_ = false;
    std::uint64_t end_ = 0;             // when the running operation (or time-out) ends
    std::uint64_t eraseRemaining_ = 0;  // erase time left while suspended
    bool chipErase_ = false;
    std::vector<bool> selected_;   // sectors selected for erase
    std::vector<bool> protected_;  // sectors protected from program and erase
    std::uint32_t progWord_ = 0;
    std::uint16_t progData_ = 0;   // as written (DQ7 polls its complement)
    std::uint16_t progFinal_ = 0;  // what the cell holds afterwards
    bool progFails_ = false;
    std::uint16_t dq6_ = 0;
    std::uint16_t dq2_ = 0;
};

}  // namespace sim
