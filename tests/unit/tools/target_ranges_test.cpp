// The program's memory as the tools' range lists give it: which accesses
// lie wholly in one range, which touch read-only memory, and the lists the
// parser refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "tools/common/target_ranges.h"

namespace {

using tools::ParseRanges;
using tools::TargetRanges;

enum class Ask { Contains, TouchesReadOnly };

struct RangeCase {
    const char* ranges;
    Ask ask;
    std::uint32_t address;
    std::uint64_t length;
    bool answer;
};

constexpr const char* kRamAndTop = "0:0x100000,0xFFFFF000:0x1000";
constexpr const char* kRomAndRam = "0:0x80000:ro,0x40000000:0x10000";

const RangeCase kCases[] = {
    // clang-format off
    // An access must lie wholly in one range, and may not wrap.
    {kRamAndTop, Ask::Contains,        0,          0x100000, true},
    {kRamAndTop, Ask::Contains,        0xFFFFFFFC, 4,        true},
    {kRamAndTop, Ask::Contains,        0xFFFFC,    8,        false},
    {kRamAndTop, Ask::Contains,        0xFFFFFFFC, 8,        false},
    {kRamAndTop, Ask::Contains,        0x200000,   1,        false},
    // Read-only ranges are marked: one byte in one is enough.
    {kRomAndRam, Ask::TouchesReadOnly, 0x7FFFC,    8,        true},
    {kRomAndRam, Ask::TouchesReadOnly, 0x80000,    4,        false},
    {kRomAndRam, Ask::TouchesReadOnly, 0x40000000, 0x10000,  false},
    {kRomAndRam, Ask::TouchesReadOnly, 0,          0,        false},
    {kRomAndRam, Ask::Contains,        0,          0x80000,  true},
    // clang-format on
};

TEST(TargetRanges, AnswerWhereAnAccessLies) {
    for (const RangeCase& c : kCases) {
        TargetRanges r;
        ASSERT_TRUE(ParseRanges(c.ranges, &r)) << c.ranges;
        const bool answer =
            c.ask == Ask::Contains ? r.Contains(c.address, c.length) : r.TouchesReadOnly(c.address, c.length);
        EXPECT_EQ(answer, c.answer) << c.ranges << " at 0x" << std::hex << c.address << " length 0x" << c.length
                                    << (c.ask == Ask::Contains ? " contained" : " touches read-only");
    }
}

TEST(TargetRanges, MalformedListsAreRefused) {
    for (const char* text : {"", "0x1000", "0:0", "x:1", "0xFFFFFFFF:2", "0:0x10,", "0:0x10:rw", "0:ro", ":ro"}) {
        TargetRanges bad;
        EXPECT_FALSE(ParseRanges(text, &bad)) << text;
    }
}

TEST(TargetRanges, AnEmptyListIsTheWholeAddressSpace) {
    const TargetRanges all;
    EXPECT_TRUE(all.Contains(0x80000000, 0x1000));
}

}  // namespace
