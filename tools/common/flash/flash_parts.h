// The flash parts the tools have a driver for, by the names the board key
// gives them (flash=PART[@BASE][,file=PATH], read by the simulated board's
// parser), and where each sits.
//
// The geometry of a CFI part is not here: the driver reads it from the
// part's own query table. An on-chip controller's geometry is fixed by the
// chip and lives with its driver.
#pragma once

#include <cstdint>
#include <string>

namespace tools {

enum class FlashKind {
    CfiAmd16,  // a CFI NOR part, AMD command set, x16 on a 16-bit bus
    Efc,       // an AT91SAM7-style embedded flash controller
};

struct FlashPartInfo {
    const char* name;  // as the board key writes it
    FlashKind kind;
    bool needsBase;         // the part is external: PART@BASE places it
    std::uint32_t base;     // on-chip parts: the flash's address
    std::uint32_t size;     // bytes of the flash window
    std::uint32_t ramBase;  // on-chip parts: the chip's own SRAM (size 0: none)
    std::uint32_t ramSize;
};

struct FlashPlacement {
    const FlashPartInfo* part = nullptr;
    std::uint32_t base = 0;
};

const FlashPartInfo* FindFlashPart(const std::string& name);

// The names of every part, for messages ("am29lv160db@BASE, at91sam7s256").
std::string FlashPartNames();

}  // namespace tools
