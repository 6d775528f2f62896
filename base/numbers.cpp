#include "base/numbers.h"

#include <cstdio>

namespace base {
namespace {

int DigitValue(char c, unsigned base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint64_t> Digits(std::string_view text, unsigned base) {
    if (text.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        const int d = DigitValue(c, base);
        if (d < 0) return std::nullopt;
        if (v > (UINT64_MAX - static_cast<unsigned>(d)) / base) return std::nullopt;
        v = v * base + static_cast<unsigned>(d);
    }
    return v;
}

}  // namespace

std::optional<std::uint64_t> ParseU64(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return Digits(text.substr(2), 16);
    return Digits(text, 10);
}

std::optional<std::uint32_t> ParseU32(std::string_view text) {
    auto v = ParseU64(text);
    if (!v || *v > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::optional<std::uint64_t> ParseHexDigits(std::string_view text) {
    if (text.size() > 16) return std::nullopt;
    return Digits(text, 16);
}

std::string Hex32(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

}  // namespace base
