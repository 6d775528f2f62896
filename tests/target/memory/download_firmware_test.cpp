// An image from the firmware corpus downloaded with verification and run:
// the program produces its known result in target memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/transfer.h"
#include "firmware/known_values.h"
#include "platform/platform.h"
#include "sim_session.h"

namespace memtest {
namespace {

std::vector<std::uint8_t> Image(const std::string& name) {
    std::ifstream f(std::string(A7_FIRMWARE_DIR) + "/" + name + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The result block word k as the target's byte order stores it.
std::uint32_t Result(unsigned k) { return Board().Mem().Word(fw::kResultAddr + 4 * k); }

struct FirmwareCase {
    const char* name;
    bool big;
    std::vector<std::uint32_t> result;  // leading words of the result block
};

std::vector<std::uint32_t> FibBlock() {
    std::vector<std::uint32_t> v;
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < fw::kFibWords; ++i) {
        v.push_back(fw::Fib(i));
        sum += fw::Fib(i);
    }
    v.push_back(sum);
    return v;
}

class FirmwareDownload : public testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareDownload, RunsToItsKnownResult) {
    const FirmwareCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSession({}, c.big));
    Board().Mem().Fill(0);
    const std::vector<std::uint8_t> image = Image(c.name);
    ASSERT_FALSE(image.empty()) << c.name;

    ASSERT_EQ(engine::TargetDownload(0, 0, image.data(), static_cast<std::int32_t>(image.size()), 1),
              engine::WriteResult::kOk);
    EXPECT_EQ(Peek(0, image.size()), image);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    for (int ms = 0; ms < 2000 && Board().Core().Pc() != fw::kDoneAddr; ++ms) platform::SleepMs(1);
    ASSERT_EQ(Board().Core().Pc(), fw::kDoneAddr) << "the program reached its end marker";
    for (unsigned k = 0; k < c.result.size(); ++k) EXPECT_EQ(Result(k), c.result[k]) << "result word " << k;
    EXPECT_EQ(Board().Mem().Word(fw::kFaultAddr), 0u) << "no exception was taken";
}

// The program at the start of a 64 KiB image whose rest is a pattern: the
// whole image goes down the accelerated path with its read-back, and the
// program still runs to its result.
TEST_P(FirmwareDownload, SixtyFourKiBImageVerifiedThenRun) {
    const FirmwareCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartSession({}, c.big));
    Board().Mem().Fill(0);
    std::vector<std::uint8_t> image = Image(c.name);
    ASSERT_FALSE(image.empty()) << c.name;
    constexpr std::size_t kImageBytes = 64 * 1024;
    const std::vector<std::uint8_t> pad = Pattern(kImageBytes - image.size(), 7);
    image.insert(image.end(), pad.begin(), pad.end());

    ASSERT_EQ(engine::TargetDownload(0, 0, image.data(), static_cast<std::int32_t>(image.size()), 1),
              engine::WriteResult::kOk);
    EXPECT_EQ(Peek(0, image.size()), image);
    EXPECT_EQ(Board().Chain1CapturesWhileRunning(), 0u) << "no scan overran a system-speed store";
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    for (int ms = 0; ms < 2000 && Board().Core().Pc() != fw::kDoneAddr; ++ms) platform::SleepMs(1);
    ASSERT_EQ(Board().Core().Pc(), fw::kDoneAddr) << "the program reached its end marker";
    for (unsigned k = 0; k < c.result.size(); ++k) EXPECT_EQ(Result(k), c.result[k]) << "result word " << k;
    EXPECT_EQ(Board().Mem().Word(fw::kFaultAddr), 0u) << "no exception was taken";
}

INSTANTIATE_TEST_SUITE_P(Corpus, FirmwareDownload,
                         testing::Values(FirmwareCase{"run_fib", false, FibBlock()},
                                         FirmwareCase{"crc32", false, {fw::kCrc32Check}},
                                         FirmwareCase{"be_crc32", true, {fw::kCrc32Check}}),
                         [](const testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace memtest
