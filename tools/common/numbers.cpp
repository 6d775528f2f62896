/*
 * Turns typed text into integers and integers into hex text. Bad input yields an empty optional,
 * not a partial value, and the 32-bit parser runs the 64-bit one before narrowing.
 */
#include "tools/common/numbers.h"

#include <cstdio>

namespace tools {

std::optional<std::uint64_t> ParseU64(const std::string& text) {
    std::size_t i = 0;
    unsigned base = 10;
    // A bare "0x" fails the size test, stays decimal and is refused at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        i = 2;
    }
    if (i >= text.size()) return std::nullopt;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned d;
        if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
        else if (base == 16 && c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
        else if (base == 16 && c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
        else return std::nullopt;
        // Tested before multiplying so v cannot wrap: at 1844674407370955161 a decimal 5 still
        // fits, a 6 does not.
        if (v > (UINT64_MAX - d) / base) return std::nullopt;
        v = v * base + d;
    }
    return v;
}

std::optional<std::uint32_t> ParseU32(const std::string& text) {
    auto v = ParseU64(text);
    if (!v || *v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::string Hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

}  // namespace tools
