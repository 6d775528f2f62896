// Loading program images into target memory: raw bytes at an address,
// ELF32 executables (PT_LOAD segments by physical address, entry point and
// symbol table) as the shared reader of base/elf32.h parses them, every
// offset and size checked against the file, and Intel HEX or S-record files
// by their own addresses as the shared reader of base/records.h parses them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/mem/memory.h"

namespace sim {

enum class ImageError : std::uint8_t {
    None,
    NotElf,         // no ELF magic
    NotElf32,       // ELFCLASS64 or unknown class
    BadEncoding,    // EI_DATA neither little nor big endian
    NotExecutable,  // not ET_EXEC (or ET_DYN)
    NotArm,         // e_machine is not EM_ARM
    Truncated,      // a header or table runs past the end of the file
    BadSegment,     // p_filesz > p_memsz or the segment wraps the address space
    Unmapped,       // a segment byte falls outside target memory
    FileUnreadable,
    NoProgramHeaders,  // nothing says what to load
    Overlap,           // two segments load into the same bytes
    BadSymbols,        // a symbol table or name malformed
    TooLarge,          // a file larger than the target or this host can hold
    BadRecords,        // an Intel HEX or S-record file with a malformed or missing record
};

const char* ImageErrorText(ImageError e);

struct ElfSymbol {
    std::string name;
    std::uint32_t value = 0;
    std::uint32_t size = 0;
    std::uint8_t type = 0;  // STT_*
    std::uint8_t bind = 0;  // STB_*
};

struct ElfSegment {
    std::uint32_t physAddr = 0;
    std::uint32_t fileSize = 0;
    std::uint32_t memSize = 0;
};

struct ElfImage {
    std::uint32_t entry = 0;
    bool bigEndian = false;
    std::vector<ElfSegment> segments;
    std::vector<ElfSymbol> symbols;
    // The value of the first symbol of that name.
    std::optional<std::uint32_t> Symbol(const std::string& name) const;
};

// Copies bytes to address (host side, ignores read-only).
ImageError LoadRaw(Memory& memory, std::uint32_t address, std::span<const std::uint8_t> bytes);
// Parses an ELF32 ARM executable and loads its PT_LOAD segments (bss
// zero-filled). image receives entry point, segments and symbols. Nothing is
// written to memory unless the whole file checks out; the checks take one
// region lookup per segment, not one per byte. *message (when given) says
// what is wrong.
ImageError LoadElf(Memory& memory, std::span<const std::uint8_t> file, ElfImage& image, std::string* message = nullptr);
// Parses an Intel HEX or S-record file and loads its data by the records'
// addresses. Nothing is written unless every record checks out and every
// byte lands in target memory; *message (when given) names the line at fault.
ImageError LoadRecords(Memory& memory, std::span<const std::uint8_t> file, std::string* message = nullptr);
// Parses without loading.
ImageError ParseElf(std::span<const std::uint8_t> file, ElfImage& image, std::string* message = nullptr);

// Reads a whole file (for tools and tests); nullopt when it cannot be read
// (*message, when given, says why).
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::string* message = nullptr);

}  // namespace sim
