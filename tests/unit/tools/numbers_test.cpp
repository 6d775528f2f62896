// Numbers as the tools and the simulator's settings take them: one parser
// for both, so "010" means ten on the command line and in arm7sim.ini alike.
#include <gtest/gtest.h>

#include "base/numbers.h"
#include "sim/target/config_text.h"

namespace {

// Each text goes through both parsers, which must accept and refuse the same ones.
TEST(Numbers, OneSyntaxForToolsAndSettings) {
    struct Case {
        const char* text;
        // No value means that the text must be refused.
        std::optional<std::uint32_t> value;
    };
    // The limits are 0xffffffff, the largest 32-bit value, and 4294967296, one more. Signs, inner
    // spaces, trailing letters and a bare prefix are refused whole, not read up to the bad
    // character.
    const Case cases[] = {
        // clang-format off
        {"31", 31u},          {"0x1f", 0x1Fu},     {"0X1F", 0x1Fu},       {"010", 10u},  // not octal
        {"0", 0u},            {"0xffffffff", 0xFFFFFFFFu},                {"4294967296", std::nullopt},
        {"0x", std::nullopt}, {"", std::nullopt},  {"-1", std::nullopt},  {"+1", std::nullopt},
        {"12a", std::nullopt}, {"0x1g", std::nullopt}, {"1 2", std::nullopt},
        // clang-format on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base::ParseU32(c.text), c.value) << c.text;
        // No case expects 0xDEAD, so a parser that reports success without storing a number is
        // noticed.
        std::uint32_t v = 0xDEAD;
        EXPECT_EQ(sim::ParseNumber(c.text, &v), c.value.has_value()) << c.text;
        if (c.value) {
            EXPECT_EQ(v, *c.value) << c.text;
        }
    }
    EXPECT_EQ(base::ParseU64("0x100000000"), 0x100000000ull);
    EXPECT_EQ(base::ParseU64("18446744073709551616"), std::nullopt) << "one past 64 bits";
}

// Sixteen digits fill 64 bits exactly; a 1 followed by sixteen zeros is 2^64 and is refused.
TEST(Numbers, HexDigitsOfTheRemoteProtocol) {
    EXPECT_EQ(base::ParseHexDigits("7ffffffc"), 0x7FFFFFFCull);
    EXPECT_EQ(base::ParseHexDigits("DEADbeef"), 0xDEADBEEFull);
    EXPECT_EQ(base::ParseHexDigits("ffffffffffffffff"), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(base::ParseHexDigits("10000000000000000"), std::nullopt);
    EXPECT_EQ(base::ParseHexDigits("0x10"), std::nullopt) << "no prefix in packets";
    EXPECT_EQ(base::ParseHexDigits(""), std::nullopt);
    EXPECT_EQ(base::Hex32(0xABCD), "0x0000abcd");
}

}  // namespace
