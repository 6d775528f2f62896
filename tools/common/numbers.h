// Numbers as people type them at a debugger: 0x1f, 31.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tools {

// "0x" or "0X" followed by hex digits, or decimal digits; the whole text,
// nothing beyond 32 bits. (A leading 0 is decimal, not octal.)
std::optional<std::uint32_t> ParseU32(const std::string& text);
std::optional<std::uint64_t> ParseU64(const std::string& text);

std::string Hex32(std::uint32_t v);  // "0x0000abcd"

}  // namespace tools
