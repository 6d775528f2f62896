// A program image to download: its loadable pieces, entry point and symbols.
//
// ELF32 files (ARM, either byte order) and Intel HEX or S-record files are
// read by the readers the simulator uses too (base/elf32.h,
// base/records.h); any other file is a raw binary placed at an address the
// user gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/elf32.h"
#include "base/records.h"
#include "tools/common/status.h"

namespace tools {

struct Segment {
    std::uint32_t address = 0;  // physical (load) address
    std::vector<std::uint8_t> bytes;
    std::uint64_t memSize = 0;  // its size in memory, zero fill included (0: the bytes' size)
};

using Symbol = base::elf::Symbol;
using Mapping = base::elf::Mapping;

struct Image {
    bool elf = false;
    std::optional<base::records::Format> records;  // a file of text records, which brings its own addresses
    bool bigEndian = false;  // ELF data encoding
    std::uint32_t entry = 0;
    std::vector<Segment> segments;  // the file bytes only: zero fill is not downloaded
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

// The whole file; refuses one larger than a 32-bit target can use, or than
// this host can hold, with a message.
Status ReadWholeFile(const std::string& path, std::vector<std::uint8_t>* bytes);

// Parses Intel HEX or S-records held in memory: one segment per block of
// contiguous bytes; the entry is the start address record's, else the
// lowest address loaded.
Status ParseRecords(const std::vector<std::uint8_t>& file, Image* image);

// Loads path as ELF (when it has the ELF magic), as Intel HEX or S-records
// (when its first line is such a record) or as a raw binary placed at
// rawAddress, whose entry is rawAddress.
Status LoadImageFile(const std::string& path, std::uint32_t rawAddress, Image* image);

}  // namespace tools
