// Command 110 through the exports: the words a stream puts into comms data
// (with and without pad bits), how it goes (one adapter scan a word), and
// its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host_session.h"

namespace jobs {
namespace {

Result Stream(const std::uint32_t* words, std::int32_t count, std::int32_t pad) {
    return Command(JTAG_CMD_DCC_STREAM)
        .PutPointer(JTAG_DCC_STREAM_WORDS, words)
        .Put(JTAG_DCC_STREAM_COUNT, static_cast<std::uint32_t>(count))
        .Put(JTAG_DCC_STREAM_PAD, static_cast<std::uint32_t>(pad))
        .Send();
}

std::uint32_t IceRegister(unsigned reg) { return Board().Ice().ReadRegister(reg, {}); }

// On a halted core nothing reads the channel: each word overwrites comms
// data, the last one stays, with R set for the target.
TEST(DccStream, EveryPaddingLeavesTheLastWordInCommsData) {
    const std::vector<std::uint32_t> words = {0x01234567, 0x89ABCDEF, 0xFFFFFFFF, 0x80000001, 0xC0FFEE00};
    for (const std::int32_t pad : {0, 1, 7, 8, 31, JTAG_DCC_STREAM_MAX_PAD}) {
        SCOPED_TRACE(pad);
        ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
        const std::uint64_t scans = Board().PortAdapter().ScansRun();
        const Result r = Stream(words.data(), static_cast<std::int32_t>(words.size()), pad);
        ASSERT_EQ(r.status, 0) << r.Text();
        EXPECT_EQ(r.echo, JTAG_CMD_DCC_STREAM);
        EXPECT_EQ(r.length, static_cast<std::int32_t>(words.size()));
        EXPECT_NE(IceRegister(sim::kIceCommsCtrl) & sim::kCommsR, 0u);
        EXPECT_EQ(Board().Ice().CoreReadComms(), words.back()) << "what the target's MRC reads";
        // The chain selection, INTEST, then one adapter scan per word.
        EXPECT_EQ(Board().PortAdapter().ScansRun() - scans, words.size() + 3);
    }
}

TEST(DccStream, BadParametersAndStatesSendNothing) {
    const std::uint32_t words[2] = {0x11111111, 0x22222222};
    engine::EngineResetForTest();
    host::HostResetForTest();
    EXPECT_EQ(Stream(words, 2, 0).Text(), "status error") << "no interface opened";
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    struct Bad {
        const std::uint32_t* words;
        std::int32_t count;
        std::int32_t pad;
    };
    const Bad bad[] = {{nullptr, 2, 0},
                       {words, 0, 0},
                       {words, -1, 0},
                       {words, JTAG_DCC_STREAM_MAX_WORDS + 1, 0},
                       {words, 2, -1},
                       {words, 2, JTAG_DCC_STREAM_MAX_PAD + 1}};
    for (const Bad& b : bad) {
        const Result r = Stream(b.words, b.count, b.pad);
        EXPECT_EQ(r.status, 1) << b.count << " " << b.pad;
        EXPECT_EQ(r.Text(), "invalid parameters are used");
    }
    EXPECT_EQ(IceRegister(sim::kIceCommsCtrl) & sim::kCommsR, 0u) << "no word for the target";
}

}  // namespace
}  // namespace jobs
