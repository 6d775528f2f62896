// The streamed download against what reached the board: memory, the
// program's registers afterwards (every bank), the work area put back, and
// the way the bytes went (the loader's confirmed blocks, or the fast write
// after a loss).
#include "board_session.h"
#include "tools/common/jtag_client.h"
#include "tools/common/streamed_write.h"

namespace downloadtest {
namespace {

using simtest::Board;
using simtest::Pattern;
using simtest::Peek;

constexpr std::uint32_t kImage = 0x20001;  // part words at both ends
constexpr std::uint32_t kImageBytes = 0x9002;
constexpr tools::WorkArea kArea{0x80000, 0x400};

class StreamedWrite : public IdleLoopSession {
protected:
    // A program stopped in the state cpsr says, at pc, its registers
    // recognisable; the work area's contents recognisable too.
    void StopProgramAt(std::uint32_t cpsr, std::uint32_t pc, tools::WorkArea area = kArea) {
        area_at_ = area;
        for (int r = 0; r < 13; ++r)
            ASSERT_TRUE(client.SetRegister("r" + std::to_string(r), 0x1000u * static_cast<std::uint32_t>(r) + 7));
        ASSERT_TRUE(client.SetRegister("cpsr", cpsr));
        ASSERT_TRUE(client.SetRegister("pc", pc));
        simtest::Poke(area.base, area_);
        before_ = AllRegisters(client);
    }
    void ExpectProgramAsBefore() {
        EXPECT_EQ(AllRegisters(client), before_);
        EXPECT_EQ(Peek(area_at_.base, area_at_.size), area_);
        EXPECT_TRUE(client.GetStatus().halted());
    }
    tools::Status Write(int pad, tools::StreamOutcome* outcome, tools::WorkArea area = kArea,
                        int maxPad = JTAG_DCC_STREAM_MAX_PAD) {
        tools::StreamOptions options;
        options.pad = pad;
        options.maxPad = maxPad;
        return tools::StreamedWrite(client, area, nullptr, kImage, image_.data(), kImageBytes, options, outcome);
    }

    const std::vector<std::uint8_t> image_ = Pattern(kImageBytes, 7);
    const std::vector<std::uint8_t> area_ = Pattern(kArea.size, 9);
    std::vector<std::uint32_t> before_;
    tools::WorkArea area_at_ = kArea;
};

struct StreamCase {
    const char* name;
    std::uint32_t clock;  // core cycles per port access
    bool bigEndian;
    std::uint32_t cpsr;
    std::uint32_t pc;
    int pad;
    int maxPad;    // pad bits a block that lost words may go again with
    bool streams;  // false: words are lost and the fast write completes it
    bool lost;     // a block lost words on the way
    int endPad;    // the pad bits the stream ended with
};

constexpr std::uint32_t kSvcArm = 0xD3, kSysThumb = 0x3F, kAbort = 0x97, kUser = 0x10;
constexpr int kMax = JTAG_DCC_STREAM_MAX_PAD;

const StreamCase kCases[] = {
    {"little-endian, ARM program in SVC mode", 20, false, kSvcArm, 0x1000, 0, kMax, true, false, 0},
    {"big-endian", 20, true, kSvcArm, 0x1000, 0, kMax, true, false, 0},
    {"Thumb program", 20, false, kSysThumb, 0x1002, 0, kMax, true, false, 0},
    {"stopped in abort mode", 20, false, kAbort, 0x1000, 0, kMax, true, false, 0},
    {"stopped in user mode", 20, false, kUser, 0x1000, 0, kMax, true, false, 0},
    {"slow board, no pad bits and none more: words lost, the fast write", 1, false, kSvcArm, 0x1000, 0, 0, false,
     true, 0},
    {"slow board, too few pad bits and none more", 1, false, kSvcArm, 0x1000, 16, 16, false, true, 16},
    {"slow board, no pad bits: lost, the block again with the slow board's pad", 1, false, kSysThumb, 0x1002, 0,
     kMax, true, true, 20},
    {"slow board, too few pad bits: lost, then the slow board's", 1, true, kUser, 0x1000, 12, kMax, true, true, 20},
    {"slow board, its pad from its clock", 1, false, kSvcArm, 0x1000, tools::StreamPadForClock(1), kMax, true, false,
     20},
    {"board at two cycles an access, its pad from its clock", 2, false, kSvcArm, 0x1000, tools::StreamPadForClock(2),
     kMax, true, false, 0},
};

TEST_F(StreamedWrite, EndsWithMemoryRightAndTheProgramAsBefore) {
    for (const StreamCase& c : kCases) {
        SCOPED_TRACE(c.name);
        sim::TargetConfig config;
        config.cycles_per_access = c.clock;
        config.big_endian = c.bigEndian;
        ASSERT_NO_FATAL_FAILURE(Begin(config));
        ASSERT_NO_FATAL_FAILURE(StopProgramAt(c.cpsr, c.pc));
        tools::StreamOutcome outcome;
        ASSERT_TRUE(Write(c.pad, &outcome, kArea, c.maxPad));
        EXPECT_EQ(Peek(kImage, kImageBytes), image_);
        ExpectProgramAsBefore();
        if (c.streams) {
            EXPECT_EQ(outcome.streamed, (kImageBytes - 3) & ~3u) << outcome.fallback;
            EXPECT_EQ(outcome.written, kImageBytes - outcome.streamed);
        } else {
            EXPECT_EQ(outcome.streamed, 0u);
            EXPECT_EQ(outcome.written, kImageBytes);
            EXPECT_NE(outcome.fallback.find("words lost"), std::string::npos) << outcome.fallback;
        }
        EXPECT_EQ(outcome.lost, c.lost) << outcome.fallback;
        EXPECT_EQ(outcome.pad, c.endPad);
    }
}

// MOV r0, #0x77; MCR p14, 0, r0, c1, c0 (a word for the debugger); B .
const std::vector<std::uint8_t> kSendsAWord = {0x77, 0x00, 0xA0, 0xE3, 0x10, 0x0E, 0x01, 0xEE, 0xFE, 0xFF, 0xFF, 0xEA};

TEST_F(StreamedWrite, AProgramsWordInTheChannelIsLeftThereAndTheFastWriteServes) {
    sim::TargetConfig config;
    config.cycles_per_access = 20;
    ASSERT_NO_FATAL_FAILURE(Begin(config));
    ASSERT_TRUE(client.WriteMemory(0x1000, kSendsAWord.data(), static_cast<std::uint32_t>(kSendsAWord.size()), false));
    ASSERT_TRUE(client.SetRegister("pc", 0x1000));
    ASSERT_TRUE(client.Run());
    for (int i = 0; i < 10; ++i) (void)client.GetStatus();  // the core runs meanwhile
    ASSERT_TRUE(client.Stop());
    ASSERT_NO_FATAL_FAILURE(StopProgramAt(kSvcArm, 0x1008));
    tools::StreamOutcome outcome;
    ASSERT_TRUE(Write(0, &outcome));
    EXPECT_EQ(Peek(kImage, kImageBytes), image_);
    EXPECT_EQ(outcome.streamed, 0u);
    EXPECT_NE(outcome.fallback.find("comms channel"), std::string::npos) << outcome.fallback;
    ExpectProgramAsBefore();
    std::vector<std::uint32_t> words;
    ASSERT_TRUE(client.DccRead(&words));
    EXPECT_EQ(words, std::vector<std::uint32_t>{0x77});
}

// The loader answers for what the memory holds after each store: words into
// memory that ignores writes (ROM) are not confirmed, whatever arrived.
TEST_F(StreamedWrite, WordsTheMemoryDoesNotKeepAreNotConfirmed) {
    sim::TargetConfig config;
    config.cycles_per_access = 20;
    config.ram_size = 0x20000;  // RAM below the image, ROM where it goes
    config.read_only.push_back({0x20000, 0x10000});
    ASSERT_NO_FATAL_FAILURE(Begin(config));
    constexpr tools::WorkArea kLowArea{0x10000, 0x400};
    ASSERT_NO_FATAL_FAILURE(StopProgramAt(kSvcArm, 0x1000, kLowArea));
    tools::StreamOutcome outcome;
    ASSERT_TRUE(Write(0, &outcome, kLowArea));
    EXPECT_EQ(outcome.streamed, 0u);
    EXPECT_NE(outcome.fallback.find("checksum"), std::string::npos) << outcome.fallback;
    EXPECT_NE(Peek(kImage, kImageBytes), image_);
    ExpectProgramAsBefore();
}

TEST_F(StreamedWrite, AWorkAreaOverlappingTheRangeIsNotUsed) {
    sim::TargetConfig config;
    config.cycles_per_access = 20;
    ASSERT_NO_FATAL_FAILURE(Begin(config));
    ASSERT_NO_FATAL_FAILURE(StopProgramAt(kSvcArm, 0x1000));
    tools::StreamOutcome outcome;
    ASSERT_TRUE(Write(0, &outcome, tools::WorkArea{kImage + 0x1000 - 1, 0x400}));
    EXPECT_EQ(Peek(kImage, kImageBytes), image_);
    EXPECT_EQ(outcome.streamed, 0u);
    EXPECT_NE(outcome.fallback.find("overlaps"), std::string::npos) << outcome.fallback;
}

// A break after the second block: the stream fails, what the loader
// confirmed is on the board, the program is as it was.
TEST_F(StreamedWrite, AHostBreakMidStreamStopsTheLoaderAndPutsTheProgramBack) {
    sim::TargetConfig config;
    config.cycles_per_access = 20;
    ASSERT_NO_FATAL_FAILURE(Begin(config));
    ASSERT_NO_FATAL_FAILURE(StopProgramAt(kSvcArm, 0x1000));
    constexpr std::uint32_t kBlockWords = 256;
    int asked = 0;
    tools::StreamOptions options;
    options.blockWords = kBlockWords;
    options.stopRequested = [&asked] { return ++asked > 2; };
    tools::StreamOutcome outcome;
    const tools::Status s =
        tools::StreamedWrite(client, kArea, nullptr, kImage, image_.data(), kImageBytes, options, &outcome);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("interrupted"), std::string::npos) << s.message();
    ExpectProgramAsBefore();
    constexpr std::uint32_t kLead = 3, kConfirmed = 2 * kBlockWords * 4;  // whole words from kImage + 3
    EXPECT_EQ(Peek(kImage + kLead, kConfirmed),
              std::vector<std::uint8_t>(image_.begin() + kLead, image_.begin() + kLead + kConfirmed));
    EXPECT_NE(Peek(kImage + kLead + kConfirmed, 4),
              std::vector<std::uint8_t>(image_.begin() + kLead + kConfirmed, image_.begin() + kLead + kConfirmed + 4))
        << "nothing beyond the confirmed blocks";
}

}  // namespace
}  // namespace downloadtest
