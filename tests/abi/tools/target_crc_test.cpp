// The checksum run on the target against the host's for the same bytes, a
// mismatch found and named, and a work area overlapping the range refused;
// afterwards the program's registers and the work area are as they were.
#include <cstdio>

#include "board_session.h"
#include "tools/common/target_crc.h"

namespace downloadtest {
namespace {

using simtest::Pattern;
using simtest::Peek;
using simtest::Poke;

constexpr tools::WorkArea kArea{0x80000, 0x800};

class TargetCrc : public IdleLoopSession {
protected:
    void Fresh(bool bigEndian) {
        sim::TargetConfig config;
        config.cycles_per_access = 20;
        config.big_endian = bigEndian;
        ASSERT_NO_FATAL_FAILURE(Begin(config));
        Poke(kArea.base, area_);
        ASSERT_TRUE(client.ReadBank("usr", &regs_));
    }
    void ExpectAsBefore() {
        std::vector<std::uint32_t> now;
        ASSERT_TRUE(client.ReadBank("usr", &now));
        EXPECT_EQ(now, regs_);
        EXPECT_EQ(Peek(kArea.base, kArea.size), area_);
    }
    const std::vector<std::uint8_t> area_ = Pattern(kArea.size, 3);
    std::vector<std::uint32_t> regs_;
};

TEST_F(TargetCrc, MatchesTheHostsForAnyRangeAndByteOrder) {
    struct Range {
        std::uint32_t address, length;
    };
    const Range ranges[] = {{0x10000, 0}, {0x10000, 1}, {0x10003, 5}, {0x10001, 0x4003}, {0x20000, 0x10000}};
    for (const bool big : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(Fresh(big));
        for (const Range& r : ranges) {
            SCOPED_TRACE(std::to_string(r.address) + "+" + std::to_string(r.length) + (big ? " big" : " little"));
            const std::vector<std::uint8_t> bytes = Pattern(r.length, r.address);
            Poke(r.address, bytes);
            std::uint32_t crc = 0;
            ASSERT_TRUE(tools::TargetCrc32(client, kArea, nullptr, r.address, r.length, &crc));
            EXPECT_EQ(crc, tools::GdbCrc32(tools::kGdbCrcStart, bytes.data(), bytes.size()));
            ExpectAsBefore();
        }
    }
}

TEST_F(TargetCrc, AMismatchIsFoundAndItsFirstAddressNamed) {
    ASSERT_NO_FATAL_FAILURE(Fresh(false));
    const std::vector<std::uint8_t> image = Pattern(0x3000, 1);
    std::vector<std::uint8_t> landed = image;
    landed[0x1235] ^= 0x40;
    landed[0x2000] ^= 0x01;
    Poke(0x10000, landed);
    const tools::Status s = tools::VerifyOnTarget(client, kArea, nullptr, 0x10000, image.data(), 0x3000);
    EXPECT_FALSE(s);
    char text[96];
    std::snprintf(text, sizeof text, "verify failed at 0x00011235: the target holds 0x%02x, 0x%02x was sent",
                  landed[0x1235], image[0x1235]);
    EXPECT_EQ(s.message(), text);
    ExpectAsBefore();
    Poke(0x10000, image);
    EXPECT_TRUE(tools::VerifyOnTarget(client, kArea, nullptr, 0x10000, image.data(), 0x3000));
}

TEST_F(TargetCrc, AWorkAreaOverlappingTheRangeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Fresh(false));
    const std::uint64_t writes = simtest::Board().Mem().Count(sim::AccessKind::Write);
    std::uint32_t crc = 0;
    const tools::Status s = tools::TargetCrc32(client, kArea, nullptr, kArea.base - 0x10, 0x11, &crc);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("refused"), std::string::npos) << s.message();
    EXPECT_EQ(simtest::Board().Mem().Count(sim::AccessKind::Write), writes) << "nothing placed on the target";
    ExpectAsBefore();
}

}  // namespace
}  // namespace downloadtest
