#include "tools/arm7jtag-gdbserver/packet_args.h"

#include <sstream>

#include "base/numbers.h"

namespace gdb {

bool ParseHex(const std::string& s, std::uint64_t* v) {
    const auto r = base::ParseHexDigits(s);
    if (r) *v = *r;
    return r.has_value();
}

bool ParseAddress(const std::string& s, std::uint32_t* address) {
    std::uint64_t a = 0;
    if (!ParseHex(s, &a) || a > 0xFFFFFFFFull) return false;
    *address = static_cast<std::uint32_t>(a);
    return true;
}

bool ParseAddressLength(const std::string& s, std::uint32_t* address, std::uint32_t* length) {
    std::size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    std::uint64_t a = 0, l = 0;
    if (!ParseHex(s.substr(0, comma), &a) || !ParseHex(s.substr(comma + 1), &l)) return false;
    if (a > 0xFFFFFFFFull || l > 0xFFFFFFFFull || a + l > 0x100000000ull) return false;
    *address = static_cast<std::uint32_t>(a);
    *length = static_cast<std::uint32_t>(l);
    return true;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) parts.push_back(cur);
    return parts;
}

}  // namespace gdb
