// What a host debugger does with the six exports to debug a program: load a
// firmware image (raw bytes to download, ELF symbols to break on), download
// it with verification, run to a breakpoint and wait for DBGACK, read
// registers by list and by bank, set and clear breakpoints with the words
// the library hands back. The simulated board stays in reach for
// assertions on what the target really did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../../abi/jobs/host_session.h"
#include "firmware/known_values.h"
#include "sim/mem/image.h"

namespace e2e {

using jobs::Board;
using jobs::Command;
using jobs::Peek;
using jobs::Result;

// ARM instructions are 4 bytes, Thumb instructions 2.
inline constexpr std::uint32_t kArmStep = 4;
inline constexpr std::uint32_t kThumbStep = 2;
// Bit 0 of a Thumb function's symbol value marks its state, not its address.
inline constexpr std::uint32_t kThumbSymbolBit = 1;
inline constexpr std::uint32_t kCpsrThumb = 1u << 5;
inline constexpr std::uint32_t kCpsrIrqMask = 1u << 7;
inline constexpr std::uint32_t kCpsrModeMask = 0x1F;
// The word a software breakpoint is made of, as bytes in target memory.
inline constexpr std::uint8_t kBreakByte = 0xBE;

// Memory map properties of command 85.
enum class Access : std::int32_t { ReadOnly = 0, WriteOnly = 1, ReadWrite = 2 };

struct Firmware {
    std::string name;
    std::vector<std::uint8_t> image;  // the bytes from address 0, in target address order
    sim::ElfImage elf;

    // Address of a symbol's code, without the Thumb marker bit.
    std::uint32_t Addr(const std::string& symbol) const;
    // True when the symbol names Thumb code.
    bool IsThumb(const std::string& symbol) const;
    std::uint32_t RawSymbol(const std::string& symbol) const;
};

// Reads <name>.bin and <name>.elf from the firmware folder; fails the test
// when either is missing.
Firmware LoadFirmware(const std::string& name);

// A fresh library and board (with the IRQ timer when asked), opened on LPT1
// and attached, in the firmware's byte order.
void Connect(const Firmware& fw, bool irqDevice = false);
// Command 35 with verification, waited for through the last-error code.
void DownloadVerified(const Firmware& fw);
// Connect and download.
void Prepare(const Firmware& fw, bool irqDevice = false);

// Command 36, then getDbgStatus(0) polled until DBGACK shows (bounded), then
// command 37 so that the registers can be read. False when the core did not
// stop by itself within the bound (it is stopped anyway).
bool RunToHalt();
// Commands 36 and 37 with getDbgStatus(0) polled `polls` times between them.
void RunFor(int polls);

// Command 66, list form: the words of the named registers.
std::vector<std::uint32_t> ReadRegs(const std::vector<std::string>& names);
// Command 66, bank form: the reply's words.
std::vector<std::uint32_t> ReadBank(const char* keyword);
std::uint32_t Pc();

// Breakpoint commands. SetSoftware returns the replaced word as the library
// reported it (its 4 bytes as they lie in the result's data area).
void SetHardware(std::uint32_t address);
void ClearHardware();
std::uint32_t SetSoftware(std::uint32_t address);
void ClearSoftware(std::uint32_t address, std::uint32_t replaced);

// Command 82 of a few words (answered at once).
std::vector<std::uint32_t> ReadWords(std::uint32_t address, std::uint32_t count);
// Command 85.
Result AddRegion(std::uint32_t start, std::uint32_t length, Access access);

// The aligned word that holds an instruction.
constexpr std::uint32_t WordOf(std::uint32_t address) { return address & ~3u; }
// A word of the data area of a result record, little-endian.
std::uint32_t AreaWord(const Result& r, std::size_t index);
// The 4 bytes of a word as command 51 takes them (little-endian host word).
std::vector<std::uint8_t> WordBytes(std::uint32_t word);

// Lets the program run to its end marker (hardware breakpoint there) and
// returns its first result words, read with command 82.
std::vector<std::uint32_t> RunToEnd(std::uint32_t words);

}  // namespace e2e
