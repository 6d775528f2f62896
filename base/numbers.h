// Numbers as people type them at a debugger or in a settings file (0x1f,
// 31), and the bare hex digits of the GDB remote protocol.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// "0x" or "0X" followed by hex digits, or decimal digits; the whole text,
// no sign, no blanks. A leading 0 is decimal, not octal.
std::optional<std::uint64_t> ParseU64(std::string_view text);
// As ParseU64, nothing beyond 32 bits.
std::optional<std::uint32_t> ParseU32(std::string_view text);
// 1 to 16 hex digits without a prefix (addresses and lengths in GDB packets).
std::optional<std::uint64_t> ParseHexDigits(std::string_view text);

std::string Hex32(std::uint32_t v);  // "0x0000abcd"

}  // namespace base
