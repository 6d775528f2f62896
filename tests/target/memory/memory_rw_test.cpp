// Block reads and writes at every alignment and length class, on little- and
// big-endian targets; the batch shapes as the target bus sees them; breaks,
// sense lines and source strides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "sim_session.h"

namespace memtest {
namespace {

constexpr std::uint32_t kBase = 0x20000;  // well inside the default RAM
constexpr std::uint8_t kUntouched = 0x5A;

const std::int32_t kLengths[] = {0, 3, 4, 6, 56, 60, 255, 256, 4095, 4096, 65536};

using RwCase = std::tuple<bool /*big*/, std::int32_t /*length*/, std::uint32_t /*alignment*/>;

std::string CaseName(const testing::TestParamInfo<RwCase>& info) {
    const auto [big, length, align] = info.param;
    return "len" + std::to_string(length) + "_at" + std::to_string(align) + (big ? "_be" : "_le");
}

// The cases share one attached session per byte order: they change nothing
// but the memory they look at.
class BlockAccess : public testing::TestWithParam<RwCase> {
protected:
    void SetUp() override {
        const bool big = std::get<0>(GetParam());
        if (!sessionUp_ || sessionBig_ != big) {
            ASSERT_NO_FATAL_FAILURE(StartSession({}, big));
            sessionUp_ = true;
            sessionBig_ = big;
        }
        engine::PublishProgress(0);
    }
    static void TearDownTestSuite() { sessionUp_ = false; }

private:
    static inline bool sessionUp_ = false;
    static inline bool sessionBig_ = false;
};

TEST_P(BlockAccess, ReadDeliversTargetBytesInAddressOrder) {
    const auto [big, length, align] = GetParam();
    const std::uint32_t address = kBase + align;
    Poke(kBase - 64, Pattern(static_cast<std::size_t>(length) + 128, length + align));

    constexpr std::size_t kGuard = 8;
    std::vector<std::uint8_t> dest(static_cast<std::size_t>(length) + kGuard, 0xC3);
    ASSERT_EQ(engine::ReadMemory(address, length, dest.data()), engine::ReadResult::kOk);

    const std::vector<std::uint8_t> want = Peek(address, static_cast<std::size_t>(length));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), dest.begin()));
    for (std::size_t k = 0; k < kGuard; ++k) EXPECT_EQ(dest[length + k], 0xC3) << "past the end";
    EXPECT_EQ(engine::Progress(), 100);
}

TEST_P(BlockAccess, WriteStoresEveryByteOfTheRangeAndNoOther) {
    const auto [big, length, align] = GetParam();
    const std::uint32_t address = kBase + align;
    const std::size_t span = static_cast<std::size_t>(length) + 16;
    Poke(kBase - 8, std::vector<std::uint8_t>(span, kUntouched));
    const std::vector<std::uint8_t> source = Pattern(static_cast<std::size_t>(length), 7 * length + align);
    const std::vector<std::uint8_t> sourceCopy = source;

    ASSERT_EQ(engine::WriteMemory(address, length, source.data(), 4, false), engine::WriteResult::kOk);

    EXPECT_EQ(source, sourceCopy) << "the caller's bytes are left as they were";
    const std::vector<std::uint8_t> seen = Peek(kBase - 8, span);
    for (std::size_t k = 0; k < span; ++k) {
        const std::uint32_t at = kBase - 8 + static_cast<std::uint32_t>(k);
        const bool inside = at >= address && at < address + static_cast<std::uint32_t>(length);
        ASSERT_EQ(seen[k], inside ? source[at - address] : kUntouched) << "at 0x" << std::hex << at;
    }
    EXPECT_EQ(engine::Progress(), 100);
}

INSTANTIATE_TEST_SUITE_P(LengthsAlignmentsByteOrders, BlockAccess,
                         testing::Combine(testing::Bool(), testing::ValuesIn(kLengths),
                                          testing::Values(0u, 1u, 2u, 3u)),
                         CaseName);

TEST(BatchShape, TenWordReadMakesTwoBatchesAndReadsTenWords) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    Board().Mem().ResetCounters();
    std::uint8_t dest[40];
    ASSERT_EQ(engine::ReadMemory(kBase, sizeof dest, dest), engine::ReadResult::kOk);
    EXPECT_EQ(BusWords(sim::AccessKind::Read), 10u);
    EXPECT_EQ(BusWords(sim::AccessKind::Write), 0u);
}

// The block loads touch no word outside the block, so a read at the very
// start or end of a memory (address 0 included) does not abort.
TEST(BatchShape, ReadTouchesNoWordOutsideTheBlock) {
    struct Case {
        std::uint32_t ramBase, ramSize, read;
        std::int32_t length;
    };
    const Case cases[] = {
        {0x0000, 0x10000, 0x0000, 4},  // the first word of the address space
        {0x0000, 0x10000, 0x0000, 40},
        {0x0000, 0x10000, 0xFFFC, 4},   // the last word of the memory
        {0x0000, 0x10000, 0xFFD8, 40},  // the memory's last ten words
    };
    for (const Case& c : cases) {
        sim::TargetConfig config;
        config.ram_base = c.ramBase;
        config.ram_size = c.ramSize;
        ASSERT_NO_FATAL_FAILURE(StartSession(config));
        const std::vector<std::uint8_t> data = Pattern(static_cast<std::size_t>(c.length), c.read);
        Poke(c.read, data);
        Board().Mem().ResetCounters();
        std::vector<std::uint8_t> dest(static_cast<std::size_t>(c.length), 0);
        ASSERT_EQ(engine::ReadMemory(c.read, c.length, dest.data()), engine::ReadResult::kOk);
        EXPECT_EQ(dest, data) << std::hex << c.read;
        EXPECT_EQ(BusWords(sim::AccessKind::Read), static_cast<std::uint64_t>(c.length / 4));
        EXPECT_EQ(Board().Mem().Aborts(), 0u) << std::hex << c.read;
    }
}

// Whole words go in batches of up to fourteen; a part word is merged into
// the word read back and written alone.
TEST(BatchShape, WriteBatchesHoldFourteenWords) {
    struct Case {
        std::int32_t length;
        std::uint64_t written, read;
    };
    const Case cases[] = {{56, 14, 0}, {60, 15, 0}, {6, 2, 1}, {3, 1, 1}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(StartSession());
        Board().Mem().ResetCounters();
        const std::vector<std::uint8_t> source = Pattern(static_cast<std::size_t>(c.length), 1);
        ASSERT_EQ(engine::WriteMemory(kBase, c.length, source.data(), 4, false), engine::WriteResult::kOk);
        EXPECT_EQ(BusWords(sim::AccessKind::Write), c.written) << c.length << " bytes";
        EXPECT_EQ(BusWords(sim::AccessKind::Read), c.read) << c.length << " bytes";
    }
}

TEST(ByteOrder, HostBytesAreTargetBytesInAddressOrder) {
    const std::uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    for (const bool big : {false, true}) {
        ASSERT_NO_FATAL_FAILURE(StartSession({}, big));
        std::uint8_t source[4] = {0x11, 0x22, 0x33, 0x44};
        ASSERT_EQ(engine::WriteMemory(kBase, 4, source, 4, false), engine::WriteResult::kOk);
        EXPECT_EQ(0, std::memcmp(source, bytes, 4));
        // The word as the target's own byte order makes it.
        EXPECT_EQ(Board().Mem().Word(kBase), big ? 0x11223344u : 0x44332211u);
        std::uint8_t back[4] = {};
        ASSERT_EQ(engine::ReadMemory(kBase, 4, back), engine::ReadResult::kOk);
        EXPECT_EQ(0, std::memcmp(back, bytes, 4));
    }
}

TEST(Stop, BreakAlreadyRequestedStopsAtTheFirstProgressCheck) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    Poke(kBase, std::vector<std::uint8_t>(4096, kUntouched));
    const std::vector<std::uint8_t> source = Pattern(4096, 3);
    engine::RequestBreak();
    ASSERT_EQ(engine::WriteMemory(kBase, 4096, source.data(), 4, false), engine::WriteResult::kErrBreak);
    const std::vector<std::uint8_t> seen = Peek(kBase, 4096);
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 56, source.begin())) << "the first batch is written";
    EXPECT_EQ(std::count(seen.begin() + 56, seen.end(), kUntouched), 4096 - 56);

    const std::vector<std::uint8_t> data = Peek(kBase, 1024);
    std::vector<std::uint8_t> dest(4096, 0);
    ASSERT_EQ(engine::ReadMemory(kBase, 4096, dest.data()), engine::ReadResult::kOk) << "a stopped read still succeeds";
    EXPECT_TRUE(std::equal(data.begin(), data.end(), dest.begin())) << "256 words are read";
    EXPECT_EQ(std::count(dest.begin() + 1024, dest.end(), 0xFF), 3072);
}

TEST(Stop, SenseLinesShowingAFaultStopTransfers) {
    if (!OnAdapter()) GTEST_SKIP() << "a plain cable has no sense lines";
    sim::TargetConfig config;
    config.adapter.sense.ack_present = false;
    ASSERT_NO_FATAL_FAILURE(StartSession(config));
    ASSERT_EQ(cable::GetCableLines(), 2);  // the host's cable-state query
    Poke(kBase, std::vector<std::uint8_t>(8192, kUntouched));
    const std::vector<std::uint8_t> source = Pattern(8192, 4);

    // A write checks after its first batch.
    ASSERT_EQ(engine::WriteMemory(kBase, 4096, source.data(), 4, false), engine::WriteResult::kErrBreak);
    const std::vector<std::uint8_t> seen = Peek(kBase, 4096);
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 56, source.begin()));
    EXPECT_EQ(std::count(seen.begin() + 56, seen.end(), kUntouched), 4096 - 56);
    // A read first checks after 256 words; stopped by the lines, it has not
    // read what was asked for: it fails and leaves the destination alone.
    std::vector<std::uint8_t> dest(8192, 0);
    ASSERT_EQ(engine::ReadMemory(kBase, 8192, dest.data()), engine::ReadResult::kErrBatch);
    EXPECT_EQ(std::count(dest.begin(), dest.end(), 0), 8192);
    EXPECT_TRUE(Board().InDebug()) << "the core stays halted";
    // Shorter reads never reach a check.
    std::vector<std::uint8_t> small(1020, 0);
    ASSERT_EQ(engine::ReadMemory(kBase, 1020, small.data()), engine::ReadResult::kOk);
    EXPECT_EQ(small, Peek(kBase, 1020));
}

TEST(Width, RefusedBeforeAnythingReachesTheTarget) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const std::vector<std::uint8_t> source = Pattern(64, 5);
    for (const std::int32_t width : {0, -4}) {
        const std::uint64_t before = platform::simbind::SimPortAccesses();
        EXPECT_EQ(engine::WriteMemory(kBase, 64, source.data(), width, false), engine::WriteResult::kErrParam);
        EXPECT_EQ(platform::simbind::SimPortAccesses(), before) << "width " << width;
    }
}

// Source words at a stride wider than a word: a batch takes no word that
// would end beyond the host's buffer.
TEST(Width, WideStrideStaysInsideTheSource) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    Poke(kBase, std::vector<std::uint8_t>(128, kUntouched));
    const std::vector<std::uint8_t> source = Pattern(64, 6);  // exactly 64 bytes on the heap
    ASSERT_EQ(engine::WriteMemory(kBase, 64, source.data(), 8, false), engine::WriteResult::kOk);
    const std::vector<std::uint8_t> seen = Peek(kBase, 128);
    for (int k = 0; k < 8; ++k)  // words from source offsets 0, 8, ..., 56
        EXPECT_TRUE(std::equal(seen.begin() + 4 * k, seen.begin() + 4 * k + 4, source.begin() + 8 * k)) << "word " << k;
    EXPECT_EQ(std::count(seen.begin() + 32, seen.end(), kUntouched), 96);
}

TEST(Session, NotHaltedRefusesWithoutTouchingThePort) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    engine::SetSessionState(engine::SESSION_RUNNING);
    std::uint8_t buf[16] = {};
    const std::uint64_t before = platform::simbind::SimPortAccesses();
    EXPECT_EQ(engine::ReadMemory(kBase, 16, buf), engine::ReadResult::kErrState);
    EXPECT_EQ(engine::WriteMemory(kBase, 16, buf, 4, false), engine::WriteResult::kErrState);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), before);
}

TEST(Progress, FinalValueIsCappedAndZeroLengthIsComplete) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    std::uint8_t buf[40] = {};
    ASSERT_EQ(engine::ReadMemory(kBase, 40, buf), engine::ReadResult::kOk);  // 10 words: 16 would be 160 %
    EXPECT_EQ(engine::Progress(), 100);
    engine::PublishProgress(0);
    ASSERT_EQ(engine::ReadMemory(kBase, 0, buf), engine::ReadResult::kOk);
    EXPECT_EQ(engine::Progress(), 100);
    engine::PublishProgress(0);
    ASSERT_EQ(engine::WriteMemory(kBase, 0, buf, 4, false), engine::WriteResult::kOk);
    EXPECT_EQ(engine::Progress(), 100);
}

}  // namespace
}  // namespace memtest
