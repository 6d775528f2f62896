// The cells of a flash array, kept in a region of the board's memory so that
// the host side (images, tests, a debugger's view) sees them like any other
// memory, and optionally mirrored in a file so that the contents outlive the
// process as on a real board. The file holds the array's bytes in address
// order (byte i of the file is the byte at base + i), created erased (0xFF).
// Only what the part itself changes is written back: bytes the host pokes
// (an image loaded into flash) are there for this run.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "sim/mem/memory.h"

namespace sim {

class FlashStore {
public:
    // The region [base, base + size) must already be in memory.
    FlashStore(Memory& memory, std::uint32_t base, std::uint32_t size);
    ~FlashStore();
    FlashStore(const FlashStore&) = delete;
    FlashStore& operator=(const FlashStore&) = delete;

    // Every cell erased.
    void FillErased();
    // Takes the contents from path, or creates it erased when it does not
    // exist. False with *error set when it cannot be opened or created, or
    // when its size is not the array's (a truncated or foreign file).
    bool Attach(const std::string& path, std::string* error);
    bool Attached() const { return file_.is_open(); }

    std::uint32_t Base() const { return base_; }
    std::uint32_t Size() const { return size_; }

    // Cells by byte offset; multi-byte values in the memory's byte order.
    std::uint16_t Half(std::uint32_t offset) const;
    void SetHalf(std::uint32_t offset, std::uint16_t value);
    std::uint32_t Word(std::uint32_t offset) const;
    void SetWord(std::uint32_t offset, std::uint32_t value);
    // Sets [offset, offset + length) to the erased value.
    void Erase(std::uint32_t offset, std::uint32_t length);
    // Writes the cells changed since the last save to the file (no-op
    // without one); called when an operation of the part completes.
    void Save();

private:
    void Touch(std::uint32_t offset, std::uint32_t length);

    Memory& memory_;
    std::uint32_t base_;
    std::uint32_t size_;
    std::fstream file_;
    std::uint32_t dirtyFrom_ = 0, dirtyTo_ = 0;  // changed bytes not yet saved
};

}  // namespace sim
