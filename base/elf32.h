// The ELF32 reader of program images, for the simulator's loader and the
// tools' download alike: ARM executables of either byte order, their PT_LOAD
// segments by physical (load) address, entry point, symbols and ARM mapping
// symbols.
//
// Every offset and size taken from the file is checked against the file's
// length (in 64 bits, so no sum can wrap) before anything is read through
// it, and the work is linear in the file: each header is read once, the
// segments are sorted once to find overlaps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace base::elf {

enum class Error : std::uint8_t {
    None,
    NotElf,            // no ELF magic
    NotElf32,          // ELFCLASS64 or unknown class
    BadEncoding,       // EI_DATA neither little nor big endian
    BadVersion,        // EI_VERSION not 1
    NotExecutable,     // not ET_EXEC (or ET_DYN)
    NotArm,            // e_machine is not EM_ARM
    Truncated,         // a header or table runs past the end of the file
    NoProgramHeaders,  // nothing says what to load
    BadSegment,        // p_filesz > p_memsz, or the segment runs past 4 GiB
    Overlap,           // two segments load into the same bytes
    BadSymbols,        // a symbol table, its strings or a name malformed
};

struct Segment {
    std::uint32_t address = 0;     // p_paddr: where the bytes load
    std::uint32_t fileOffset = 0;  // p_offset
    std::uint32_t fileSize = 0;    // p_filesz: bytes from the file
    std::uint32_t memSize = 0;     // p_memsz: the rest is zero-filled
    unsigned index = 0;            // program header number
};

struct Symbol {
    std::string name;
    std::uint32_t value = 0;  // bit 0 set for a Thumb function
    std::uint32_t size = 0;
    std::uint8_t type = 0;  // STT_*
    std::uint8_t bind = 0;  // STB_*
};

// An ARM mapping symbol: from its address on, the section holds ARM code
// ($a), Thumb code ($t) or data ($d).
struct Mapping {
    std::uint32_t address = 0;
    char kind = 'a';
};

inline constexpr std::uint8_t kSymbolLocal = 0;     // STB_LOCAL
inline constexpr std::uint8_t kSymbolFunction = 2;  // STT_FUNC

struct File {
    bool bigEndian = false;
    std::uint32_t entry = 0;
    std::vector<Segment> segments;  // PT_LOAD with memory, by address
    std::vector<Symbol> symbols;    // globals first, mapping symbols left out
    std::vector<Mapping> mappings;  // by address
};

struct Result {
    Error error = Error::None;
    std::string message;  // what is wrong, for people; empty when ok
    bool ok() const { return error == Error::None; }
};

// True when the bytes start with the ELF magic.
bool HasMagic(std::span<const std::uint8_t> bytes);

// Parses bytes into *file. Refuses anything truncated, inconsistent or not
// loadable, saying what is wrong.
Result Parse(std::span<const std::uint8_t> bytes, File* file);

// The first symbol named so (globals come first).
std::optional<Symbol> FindSymbol(const File& file, const std::string& name);

}  // namespace base::elf
