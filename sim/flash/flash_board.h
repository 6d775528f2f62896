// Which flash a board carries (the board key flash=...) and how it is put on
// the board: its memory region, its device on the bus, its file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/flash/flash_device.h"
#include "sim/mem/memory.h"

namespace sim {

enum class FlashKind : std::uint8_t {
    None,
    Am29lv160db,   // x16 CFI NOR part on the external bus at a base address
    At91sam7s256,  // on-chip flash with its controller, SRAM and remap
};

struct FlashConfig {
    FlashKind kind = FlashKind::None;
    std::uint32_t base = 0;  // the CFI part's base address
    std::string file;        // contents persist here when not empty
    std::uint64_t protect = 0;  // the CFI part's protected sectors, bit n for sector n
};

// Sector indexes protect= can name.
inline constexpr std::uint32_t kMaxProtectableSectors = 64;

// The board key's value: "none", "am29lv160db@BASE" or "at91sam7s256",
// each optionally followed by ",file=PATH" (relative paths from base_dir);
// the CFI part also by ",protect=SECTORS" before it (N or N-M joined by
// '+', sector indexes in address order).
bool ParseFlashSetting(const std::string& value, const std::string& base_dir, FlashConfig* out);
// The text of a kind, as the key writes it.
const char* FlashKindName(FlashKind kind);

// Puts the flash on the board: adds its region to memory and builds its
// device (time from now, operations speedup times faster than the data
// sheet's). nullptr with *error set when its windows overlap what is there
// already or its file is refused.
std::unique_ptr<FlashDevice> MakeFlash(const FlashConfig& config, Memory& memory, const std::uint64_t& now,
                                       std::uint64_t cycles_per_us, std::uint32_t speedup, std::string* error);

}  // namespace sim
