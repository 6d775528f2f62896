// A board whose memory is slow (wait states): a batch's system-speed load
// or store lasts longer than the scans that follow its RESTART take to reach
// the status read. The return poll must see the access still under way and
// wait for it, on the plain and on the accelerated path, rather than let
// the next batch's scans overrun it; and an access that never finishes
// must fail the transfer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/result_codes.h"
#include "engine/transfer.h"
#include "sim_session.h"
#include "transfer_result.h"

namespace memtest {
namespace {

constexpr std::uint32_t kAt = 0x4000;

struct SlowCase {
    const char* name;
    std::uint32_t waitStates;
    std::int32_t bytes;
    // The transfer; the bytes it wrote (or read) are compared with memory.
    std::function<TransferResult(std::vector<std::uint8_t>&, std::int32_t)> transfer;
    TransferResult result;
};

// Verified; from 4096 bytes on the accelerated path.
TransferResult Write(std::vector<std::uint8_t>& data, std::int32_t n) {
    return engine::TargetWriteMem(kAt, data.data(), n, 4, engine::kVerifyRequested);
}
// Unverified, so that only the store itself can fail it.
TransferResult WriteUnverified(std::vector<std::uint8_t>& data, std::int32_t n) {
    return engine::TargetWriteMem(kAt, data.data(), n, 4, 0);
}
TransferResult Read(std::vector<std::uint8_t>& data, std::int32_t n) {
    Poke(kAt, data);
    std::fill(data.begin(), data.end(), 0);
    return engine::TargetReadMem(kAt, data.data(), n);
}

class SlowBoard : public testing::TestWithParam<SlowCase> {};

TEST_P(SlowBoard, StoresAreWaitedForNotOverrun) {
    const SlowCase& c = GetParam();
    sim::TargetConfig config;
    config.wait_states = c.waitStates;
    ASSERT_NO_FATAL_FAILURE(StartSession(config));
    std::vector<std::uint8_t> data = Pattern(static_cast<std::size_t>(c.bytes), 11);
    const std::uint64_t busyBefore = Board().IceCapturesWhileBusy();

    ASSERT_EQ(c.transfer(data, c.bytes), c.result);
    if (!Succeeded(c.result)) {
        EXPECT_FALSE(Board().InDebug()) << "the failed write lets the core go";
        return;
    }
    EXPECT_EQ(Peek(kAt, data.size()), data);
    EXPECT_GT(Board().IceCapturesWhileBusy(), busyBefore) << "a status read found an access under way";
    EXPECT_EQ(Board().Chain1CapturesWhileRunning(), 0u) << "a scan overran a system-speed access";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, SlowBoard,
                         testing::Values(SlowCase{"AcceleratedWrite", 16, engine::kFastWriteBytes, Write, engine::WriteResult::kOk},
                                         SlowCase{"PlainWrite", 16, 1024, Write, engine::WriteResult::kOk},
                                         SlowCase{"Read", 64, 1024, Read, engine::ReadResult::kOk},
                                         // 14 words at 10 001 cycles each outlast every poll (1 ms
                                         // is 10 000 cycles): the write fails instead of running on.
                                         SlowCase{"StoreNeverFinishesInTime", 10000, 1024, Write, engine::WriteResult::kErrBatch},
                                         SlowCase{"AcceleratedStoreNeverFinishesInTime", 10000, engine::kFastWriteBytes,
                                                  Write, engine::WriteResult::kErrBatch},
                                         // 3 bytes: one part word, read, merged and stored whole; at
                                         // 100 000 cycles an access outlasts every poll too.
                                         SlowCase{"PartWordNeverFinishesInTime", 100000, 3, WriteUnverified,
                                                  engine::WriteResult::kErrBatch}),
                         [](const testing::TestParamInfo<SlowCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace memtest
