// A program image to download: its loadable pieces, entry point and symbols.
//
// ELF32 files (ARM, either byte order) are read by our own bounds-checked
// loader; any other file is a raw binary placed at an address the user gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/status.h"

namespace tools {

struct Segment {
    std::uint32_t address = 0;  // physical (load) address
    std::vector<std::uint8_t> bytes;
};

struct Symbol {
    std::string name;
    std::uint32_t value = 0;  // bit 0 set for a Thumb function
    std::uint32_t size = 0;
    unsigned type = 0;  // STT_* of the ELF symbol table
};

// An ARM mapping symbol: from its address on, the section holds ARM code
// ($a), Thumb code ($t) or data ($d).
struct Mapping {
    std::uint32_t address = 0;
    char kind = 'a';
};

struct Image {
    bool elf = false;
    bool bigEndian = false;  // ELF data encoding
    std::uint32_t entry = 0;
    std::vector<Segment> segments;
    std::vector<Symbol> symbols;
    std::vector<Mapping> mappings;  // sorted by address

    // The first global symbol named so, else the first local one.
    std::optional<Symbol> FindSymbol(const std::string& name) const;
    std::uint64_t TotalBytes() const;
    // True for Thumb code, false for ARM code, nothing for data or an
    // address no mapping symbol covers.
    std::optional<bool> IsThumbCode(std::uint32_t address) const;
};

// Parses an ELF32 file held in memory. Refuses, with a message saying what is
// wrong, anything truncated, inconsistent or not loadable.
Status ParseElf(const std::vector<std::uint8_t>& file, Image* image);

// True when the bytes start with the ELF magic.
bool LooksLikeElf(const std::vector<std::uint8_t>& file);

Status ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes);

// Loads path as ELF (when it has the ELF magic) or as a raw binary placed at
// rawAddress, whose entry is rawAddress.
Status LoadImageFile(const std::string& path, std::uint32_t rawAddress, Image* image);

}  // namespace tools
