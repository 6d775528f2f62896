// Software breakpoints as a host uses them on a program of four functions
// called in turn: several set at once and hit in program order, cleared
// with the word the library handed back, stepped over with the hardware
// unit, kept out of memory by the memory map; and the program's result in
// the end is that of an undisturbed run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug_host.h"

namespace e2e {
namespace {

constexpr std::uint32_t kStagesResultWords = 2;
const std::vector<std::uint32_t> kStagesResult = {fw::StagesDigest(), fw::kStagesCalls};

const std::vector<std::string> kArgRegs = {"r0", "r1", "r2", "r3", "pc"};
constexpr unsigned kArgCount = 4;
constexpr std::size_t kPcIndex = 4;

class StagesTest : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        fw_ = LoadFirmware(GetParam());
        ASSERT_NO_FATAL_FAILURE(Prepare(fw_));
        thumb_ = fw_.IsThumb("main");
        // Stop once in main, so that breakpoints take the form of its code.
        SetHardware(fw_.Addr("main"));
        ASSERT_TRUE(RunToHalt());
        ASSERT_EQ(Pc(), fw_.Addr("main"));
        ClearHardware();
        for (const char* s : fw::kStageNames) {
            stages_.push_back(fw_.Addr(s));
            original_.push_back(Peek(WordOf(fw_.Addr(s)), 4));
        }
    }

    // The core is at stage s of the round, called with its known arguments.
    void ExpectAtStage(unsigned s, unsigned round) {
        SCOPED_TRACE(testing::Message() << fw::kStageNames[s] << " round " << round);
        const std::vector<std::uint32_t> regs = ReadRegs(kArgRegs);
        ASSERT_EQ(regs.size(), kArgRegs.size());
        EXPECT_EQ(regs[kPcIndex], stages_[s]);
        for (unsigned k = 0; k < kArgCount; ++k) EXPECT_EQ(regs[k], fw::StagesArg(s, round, k)) << "r" << k;
        EXPECT_EQ((getDbgStatus(0) & JTAG_STATUS_THUMB) != 0, thumb_);
    }

    std::vector<std::uint32_t> SetAll() {
        std::vector<std::uint32_t> words;
        for (unsigned s = 0; s < stages_.size(); ++s) {
            words.push_back(SetSoftware(stages_[s]));
            EXPECT_EQ(WordBytes(words.back()), original_[s]) << "the replaced word is the instruction word";
        }
        return words;
    }

    std::uint32_t Step() const { return thumb_ ? kThumbStep : kArmStep; }

    Firmware fw_;
    bool thumb_ = false;
    std::vector<std::uint32_t> stages_;
    std::vector<std::vector<std::uint8_t>> original_;
};

TEST_P(StagesTest, UndisturbedRunGivesTheKnownResult) { EXPECT_EQ(RunToEnd(kStagesResultWords), kStagesResult); }

TEST_P(StagesTest, SeveralBreakpointsAreHitInOrderAndClearedOneByOne) {
    const std::vector<std::uint32_t> words = SetAll();
    for (unsigned s = 0; s < stages_.size(); ++s) {
        const std::size_t size = thumb_ ? kThumbStep : kArmStep;
        EXPECT_EQ(Peek(stages_[s], size), std::vector<std::uint8_t>(size, kBreakByte));
    }
    for (unsigned s = 0; s < stages_.size(); ++s) {
        ASSERT_TRUE(RunToHalt());
        ASSERT_NO_FATAL_FAILURE(ExpectAtStage(s, 0));
        ClearSoftware(stages_[s], words[s]);
        EXPECT_EQ(Peek(WordOf(stages_[s]), 4), original_[s]) << "clearing put the instruction back";
        for (unsigned later = s + 1; later < stages_.size(); ++later)
            EXPECT_NE(Peek(WordOf(stages_[later]), 4), original_[later]) << "the later breakpoints stay";
    }
    EXPECT_EQ(RunToEnd(kStagesResultWords), kStagesResult);
}

// A host continues from a software breakpoint without losing it: clear it,
// let the hardware unit stop at the next instruction, put it back.
TEST_P(StagesTest, SteppingOverKeepsEveryBreakpointForTheNextRound) {
    std::vector<std::uint32_t> words = SetAll();
    for (unsigned round = 0; round < fw::kStagesRounds; ++round) {
        for (unsigned s = 0; s < stages_.size(); ++s) {
            ASSERT_TRUE(RunToHalt());
            ASSERT_NO_FATAL_FAILURE(ExpectAtStage(s, round));

            ClearSoftware(stages_[s], words[s]);
            SetHardware(stages_[s] + Step());
            ASSERT_TRUE(RunToHalt());
            EXPECT_EQ(Pc(), stages_[s] + Step()) << "one instruction ran";
            words[s] = SetSoftware(stages_[s]);
            EXPECT_EQ(WordBytes(words[s]), original_[s]);
            ClearHardware();
        }
    }
    for (unsigned s = 0; s < stages_.size(); ++s) ClearSoftware(stages_[s], words[s]);
    for (unsigned s = 0; s < stages_.size(); ++s) EXPECT_EQ(Peek(WordOf(stages_[s]), 4), original_[s]);
    EXPECT_EQ(RunToEnd(kStagesResultWords), kStagesResult);
}

// The memory map keeps breakpoints out of protected code: a read-only word
// is not written, and the read-back that follows the write finds no pattern
// there, so the command fails as a write that did not land; a write-only
// word is refused. The program then runs through both functions and stops
// only at the one breakpoint that reached memory.
TEST_P(StagesTest, MemoryMapKeepsBreakpointsOutOfProtectedCode) {
    constexpr unsigned kReadOnly = 1, kWriteOnly = 2, kFree = 3;
    ASSERT_EQ(AddRegion(stages_[kReadOnly], 4, Access::ReadOnly).status, 0);
    ASSERT_EQ(AddRegion(stages_[kWriteOnly], 4, Access::WriteOnly).status, 0);

    const Result ro = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, stages_[kReadOnly]).Send();
    EXPECT_EQ(ro.status, 1);
    EXPECT_EQ(ro.Text(), "some errors occur  when writing bus");
    EXPECT_EQ(Peek(WordOf(stages_[kReadOnly]), 4), original_[kReadOnly]);

    const Result wo = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, stages_[kWriteOnly]).Send();
    EXPECT_EQ(wo.status, 2);
    EXPECT_EQ(wo.Text(), "the memory area is set to write only");
    EXPECT_EQ(wo.length, static_cast<std::int32_t>(wo.Text().size() + 1));
    EXPECT_EQ(Peek(WordOf(stages_[kWriteOnly]), 4), original_[kWriteOnly]);

    const std::uint32_t word = SetSoftware(stages_[kFree]);
    ASSERT_TRUE(RunToHalt());
    ASSERT_NO_FATAL_FAILURE(ExpectAtStage(kFree, 0));
    ClearSoftware(stages_[kFree], word);
    EXPECT_EQ(RunToEnd(kStagesResultWords), kStagesResult);
}

INSTANTIATE_TEST_SUITE_P(Programs, StagesTest,
                         testing::Values("stages_arm", "stages_thumb", "be_stages_arm", "be_stages_thumb"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace e2e
