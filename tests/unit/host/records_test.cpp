// The record accessors against records that end where readable memory
// ends: texts are read within their slots, results written within the area.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/records.h"
#include "tests/abi/host/guarded.h"

namespace {

using host::CommandRecord;
using host::ResultRecord;

TEST(CommandRecord, FieldsAreLittleEndianWordsAtTheirOffsets) {
    const std::uint8_t bytes[24] = {0x01, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD, 0x52, 0,    0,    0,
                                    0,    0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
    const CommandRecord in(bytes);
    EXPECT_EQ(in.Kind(), 1);
    EXPECT_EQ(in.Code(), 82);
    EXPECT_EQ(in.Int(16), -2);
    EXPECT_EQ(in.Word(20), 0x12345678u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(in.Pointer(20)), 0x12345678u);
}

TEST(CommandRecord, TextStopsAtTheEndOfItsSlotWithoutTerminator) {
    constexpr std::size_t kSlot = JTAG_REGNAME_SLOT;
    abitest::GuardedBuffer rec(JTAG_SET_REG_NAME + kSlot);  // the record ends with the slot
    ASSERT_TRUE(rec.Ok());
    std::memset(rec.data(), 'q', rec.size());
    const CommandRecord in(rec.data());

    char out[128];
    EXPECT_EQ(in.Text(JTAG_SET_REG_NAME, kSlot, out, sizeof out), kSlot);
    EXPECT_EQ(std::string(out), std::string(kSlot, 'q'));

    // A smaller output buffer cuts the text and still terminates it.
    char small[8];
    EXPECT_EQ(in.Text(JTAG_SET_REG_NAME, kSlot, small, sizeof small), 7u);
    EXPECT_STREQ(small, "qqqqqqq");

    EXPECT_FALSE(in.TextEqualsNoCase(JTAG_SET_REG_NAME, kSlot, "qq"));
    EXPECT_TRUE(in.TextEqualsNoCase(JTAG_SET_REG_NAME, kSlot, std::string(kSlot, 'Q').c_str()));
}

TEST(CommandRecord, TextComparisonIgnoresCaseAndReadsNoFurtherThanNeeded) {
    abitest::GuardedBuffer rec(JTAG_OPEN_PORT_NAME + 4);  // "LpT2" fills the last four bytes
    ASSERT_TRUE(rec.Ok());
    std::memcpy(rec.data() + JTAG_OPEN_PORT_NAME, "LpT2", 4);
    const CommandRecord in(rec.data());
    EXPECT_FALSE(in.TextEqualsNoCase(JTAG_OPEN_PORT_NAME, 4, "lpt1"));
    EXPECT_TRUE(in.TextEqualsNoCase(JTAG_OPEN_PORT_NAME, 4, "lpt2"));  // the slot ends the text
    EXPECT_FALSE(in.TextEqualsNoCase(JTAG_OPEN_PORT_NAME, 4, "lpt"));

    const char terminated[] = "\0\0\0\0lpT3";
    const CommandRecord t(terminated);
    EXPECT_TRUE(t.TextEqualsNoCase(4, 64, "lpt3"));
    EXPECT_FALSE(t.TextEqualsNoCase(4, 64, "lpt33"));
}

TEST(ResultRecord, ResetLeavesStatusOneAndAnEmptyArea) {
    std::uint8_t bytes[JTAG_OUT_SIZE];
    std::memset(bytes, 0xA5, sizeof bytes);
    ResultRecord out(bytes);
    out.Reset();
    EXPECT_EQ(out.Echo(), 0);
    EXPECT_EQ(out.Status(), 1);
    EXPECT_EQ(out.Length(), 0);
    for (std::size_t i = JTAG_OUT_AREA; i < sizeof bytes; ++i) ASSERT_EQ(bytes[i], 0) << i;
}

TEST(ResultRecord, TextAndDataLongerThanTheAreaAreCutInsideIt) {
    abitest::GuardedBuffer rec(JTAG_OUT_SIZE);
    ASSERT_TRUE(rec.Ok());
    ResultRecord out(rec.data());
    out.Reset();

    const std::string longText(3000, 't');
    out.SetText(longText.c_str());
    EXPECT_EQ(out.Length(), JTAG_OUT_AREA_SIZE);
    EXPECT_EQ(out.Area()[JTAG_OUT_AREA_SIZE - 1], 0);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(out.Area())), JTAG_OUT_AREA_SIZE - 1u);

    out.SetText("V1.2");
    EXPECT_EQ(out.Length(), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.Area()), "V1.2");

    const std::string data(2000, 'd');
    out.SetData(data.data(), data.size());
    EXPECT_EQ(out.Length(), JTAG_OUT_AREA_SIZE);

    out.PutAreaWord(255, 0x11223344);
    EXPECT_EQ(out.Area()[1020], 0x44);
    EXPECT_EQ(out.Area()[1023], 0x11);
    out.PutAreaWord(256, 0xFFFFFFFF);  // past the area: nothing written
}

TEST(ResultRecord, ASecondTextFollowsTheFirstAndStaysInsideTheArea) {
    // Guarded: a write past the record's end faults.
    abitest::GuardedBuffer rec(JTAG_OUT_SIZE);
    ASSERT_TRUE(rec.Ok());
    ResultRecord out(rec.data());
    const char* area = reinterpret_cast<const char*>(out.Area());
    struct Case {
        std::size_t first, second;  // lengths
        std::size_t kept;           // of the second, as written
    } cases[] = {{32, 90, 90}, {1000, 90, 1024 - 1000 - 2}, {1022, 5, 0}, {1023, 5, 0}, {3000, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        out.Reset();
        out.SetText(std::string(c.first, 'm').c_str());
        const std::int32_t length = out.Length();
        out.PutSecondText(std::string(c.second, 's').c_str());
        EXPECT_EQ(out.Length(), length);  // the first text's, still
        const std::size_t first = std::strlen(area);
        EXPECT_EQ(first, std::min<std::size_t>(c.first, JTAG_OUT_AREA_SIZE - 1));
        if (first + 1 < JTAG_OUT_AREA_SIZE) {
            EXPECT_EQ(std::string(area + first + 1), std::string(c.kept, 's'));
        }
        EXPECT_EQ(out.Area()[JTAG_OUT_AREA_SIZE - 1], 0);
    }
}

TEST(ResultRecord, RefusalTextLeavesEchoAndLengthAlone) {
    std::uint8_t bytes[JTAG_OUT_SIZE];
    std::memset(bytes, 0x5A, sizeof bytes);
    ResultRecord out(bytes);
    out.PutTextOnly("abc");
    EXPECT_EQ(out.Echo(), 0x5A5A5A5A);
    EXPECT_EQ(out.Length(), 0x5A5A5A5A);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.Area()), "abc");
    EXPECT_EQ(out.Area()[4], 0x5A);
}

}  // namespace
