// Register and halting sequences as the TAP sees them: which instruction
// words reach scan chain 1, in which order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/sequence.h"
#include "engine_fixture.h"

namespace engineunit {
namespace {

struct Chain1Word {
    std::uint32_t word;
    int breakpt;
    bool operator==(const Chain1Word&) const = default;
};

// The 33-bit data scans that end in Run-Test/Idle: the scan chain 1 words,
// decoded from wire order (BREAKPT, then bit 31 down to bit 0).
std::vector<Chain1Word> Chain1Words() {
    std::vector<Chain1Word> words;
    for (const TapScan& s : Walk().scans) {
        if (s.ir || s.tdi.size() != 33) continue;
        std::uint32_t w = 0;
        for (int b = 1; b <= 32; ++b) w |= static_cast<std::uint32_t>(s.tdi[b]) << (32 - b);
        words.push_back({w, s.tdi[0]});
    }
    return words;
}

std::vector<std::uint32_t> Instructions(const std::vector<Chain1Word>& words) {
    std::vector<std::uint32_t> out;
    for (const auto& w : words) out.push_back(w.word);
    return out;
}

class SequencesTest : public EngineRecordTest {};

constexpr std::uint32_t kNop = 0xE1A00000;

TEST_F(SequencesTest, RegisterReadStoresTheRegisterBetweenPcCorrections) {
    std::uint32_t value = 0;
    ASSERT_EQ(engine::ArmGetReg(5, &value), 0);
    const std::vector<std::uint32_t> expected = {
        0xE24FF010, kNop, kNop,  // SUB pc, pc, #16
        0xE8000020,              // STMDA r0, {r5}
        kNop,       kNop, kNop,  // r5 on the bus at the third
        0xE24FF00C, kNop, kNop,  // SUB pc, pc, #12
    };
    EXPECT_EQ(Instructions(Chain1Words()), expected);
}

TEST_F(SequencesTest, StatusRegisterReadKeepsR0AndShowsTheStoppedState) {
    std::uint32_t value = 0;
    ASSERT_EQ(engine::ArmGetReg(engine::kRegSpsr, &value), 0);
    const std::vector<std::uint32_t> words = Instructions(Chain1Words());
    ASSERT_EQ(words.size(), 19u);
    EXPECT_EQ(words[0], 0xE8000001u);   // STMDA r0, {r0}: save r0
    EXPECT_EQ(words[4], 0xE14F0000u);   // MRS r0, SPSR
    EXPECT_EQ(words[7], 0xE8000001u);   // the SPSR onto the bus
    EXPECT_EQ(words[11], 0xE8900001u);  // LDMIA r0, {r0}: r0 back
    EXPECT_EQ(words[16], 0xE24FF038u);  // SUB pc, pc, #56
    EXPECT_EQ(engine::ArmGetReg(18, &value), engine::kErrParam);
}

TEST_F(SequencesTest, RestoreWritesTheCpsrFirstAndR0Last) {
    engine::SetSessionState(engine::SESSION_STOPPED);
    for (int i = 0; i < engine::kSnapshotWords; ++i)
        engine::SetSnapshotWordForTest(i, 0x1000u + static_cast<std::uint32_t>(i));
    ASSERT_EQ(engine::ArmRestoreRegs(), 0);
    const std::vector<std::uint32_t> words = Instructions(Chain1Words());
    // CPSR first, 13 scans: r0 loaded with the value, then MSR CPSR_fsxc, r0.
    ASSERT_EQ(words.size(), 13u + 16u * 8u);
    EXPECT_EQ(words[0], 0xE8900001u);  // LDMIA r0, {r0}
    EXPECT_EQ(words[3], 0x1000u + 16);
    EXPECT_EQ(words[5], 0xE12FF000u);
    // Then r15 down to r0, 8 scans each: LDMIA r0, {rN} and the value on the
    // bus three scans later. r0 is the last register written.
    for (int reg = 15; reg >= 0; --reg) {
        const std::size_t at = 13u + static_cast<std::size_t>(15 - reg) * 8u;
        EXPECT_EQ(words[at], 0xE8900000u | (1u << reg)) << "r" << reg;
        EXPECT_EQ(words[at + 3], 0x1000u + static_cast<std::uint32_t>(reg)) << "r" << reg;
    }
}

TEST_F(SequencesTest, SnapshotOperationsRefuseOutsideTheHaltedStates) {
    for (std::int32_t state : {engine::SESSION_NONE, engine::SESSION_SYSDOWN, engine::SESSION_RUNNING}) {
        engine::SetSessionState(state);
        std::uint32_t value = 0;
        EXPECT_EQ(engine::ArmSaveRegs(), engine::kNotHalted) << state;
        EXPECT_EQ(engine::ArmRestoreRegs(), engine::kNotHalted) << state;
        EXPECT_EQ(engine::TargetReadReg(0, 0, &value, 1), engine::kErrState) << state;
        EXPECT_EQ(engine::TargetWriteReg(0, 0, 1), engine::kErrState) << state;
    }
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
}

TEST_F(SequencesTest, CurrentModeReadsAnswerFromTheSnapshotWithoutScanning) {
    engine::SetSessionState(engine::SESSION_ATTACHED);
    engine::SetSnapshotWordForTest(7, 0x77);
    std::uint32_t value = 0;
    ASSERT_EQ(engine::TargetReadReg(0, 7, &value, 1), 0);
    EXPECT_EQ(value, 0x77u);
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
}

TEST_F(SequencesTest, ThumbFormOfTheRegisterWriteServesOnlyR0) {
    EXPECT_EQ(engine::ArmSetReg(1, 5, 0), engine::kThumbFormR0Only);
    EXPECT_EQ(RecordPort::PortAccessCount(), 0);
    ASSERT_EQ(engine::ArmSetReg(0, 0xCAFE, 0), 0);
    const std::vector<std::uint32_t> expected = {0xC801C801, 0x46C046C0, 0x46C046C0, 0xCAFE, 0x46C046C0};
    EXPECT_EQ(Instructions(Chain1Words()), expected);
}

// The PC correction counted from a sequence's rows, against the worked
// examples of ARM's ARM7TDMI manual (behaviour of the PC during debug) and
// the pipeline timing of a store: what reaches the TAP is the SUB pc, pc
// whose branch lands where the manual's does.
TEST_F(SequencesTest, PcCorrectionCountsTheFetchedRows) {
    using engine::Bus;
    struct Case {
        const char* what;
        std::vector<engine::ScanStep> rows;
        int start;  // first row's fetch, in instructions past the return address
        std::uint32_t sub;
    };
    const std::vector<Case> cases = {
        // Breakpoint entry (three past A), ADD and ORR at debug speed, then
        // the branch back to A: SUB pc, pc, #28.
        {"breakpoint",
         {{0xE0802000, 0, Bus::Fetch}, {0xE1826001, 1, Bus::Fetch}, {0, 0, Bus::PcBack}},
         engine::kBreakEntryAhead,
         0xE24FF01C},
        // Debug request (two past the next instruction R), two NOPs, then
        // back to R: the manual's B -6, as SUB pc, pc, #24.
        {"debug request", {{kNop, 0, Bus::Fetch}, {kNop, 1, Bus::Fetch}, {0, 0, Bus::PcBack}}, 2, 0xE24FF018},
        // A store's data cycle fetches nothing: STMDA r0, {r0} and two NOPs
        // are fetched, the capture is not.
        {"store",
         {{0xE8000001, 0, Bus::Fetch}, {kNop, 0, Bus::Fetch}, {kNop, 0, Bus::Fetch}, {kNop, 0, Bus::Capture},
          {0, 0, Bus::PcBack}},
         0,
         0xE24FF014},
    };
    for (const Case& c : cases) {
        std::vector<engine::ScanStep> rows = c.rows;
        engine::FillPcCorrections(rows, c.start);
        RecordPort::ClearRecord();
        engine::ScanSequence(rows);
        const std::vector<std::uint32_t> words = Instructions(Chain1Words());
        ASSERT_EQ(words.size(), rows.size()) << c.what;
        EXPECT_EQ(words.back(), c.sub) << c.what;
    }
}

// The return to the program at P: the PC written so far before P that the
// return's last instruction lands on P, in the state the core stopped in.
TEST_F(SequencesTest, ResumeLandsTheLastInstructionOnThePc) {
    constexpr std::uint32_t kP = 0x2000;
    constexpr std::uint32_t kThumbNop = 0x46C046C0;
    constexpr int kAnyWord = -1;  // breakpt value of a row whose word is not checked
    struct Case {
        bool arm;
        std::vector<Chain1Word> tail;  // the last scan chain 1 words
    };
    const Case cases[] = {
        // LDMIA r0, {pc} with P - 12, SUB pc, pc, #12; then NOP, the tagged
        // NOP and SUB pc, pc, #0, fetched at P - 8.
        {true,
         {{0xE8908000, 0}, {kNop, 0}, {kNop, 0}, {kP - 12, 0}, {kNop, 0}, {0xE24FF00C, 0}, {kNop, 0}, {kNop, 0},
          {kNop, 0}, {kNop, 1}, {0xE24FF000, 0}}},
        // r0 = P - 15, BX r0 to Thumb state at P - 16, the Thumb r0 write
        // (the program's r0 back), two NOPs (the second tagged) and B P
        // from P - 6.
        {false,
         {{0xE8900001, 0}, {kNop, 0},       {kNop, 0},       {kP - 15, 0},    {kNop, 0},       {0xE24FF014, 0},
          {kNop, 0},       {kNop, 0},       {0xE12FFF10, 0}, {0xE1A08008, 0}, {0xE1A08008, 0}, {0xC801C801, 0},
          {kThumbNop, 0},  {kThumbNop, 0},  {0, kAnyWord},   {kThumbNop, 0},  {kThumbNop, 0},  {kThumbNop, 1},
          {0xE001E001, 0}}},
    };
    for (const Case& c : cases) {
        RecordPort::ClearRecord();
        engine::SetHaltedInArm(c.arm);
        engine::SetSnapshotPc(kP);
        ASSERT_EQ(engine::ArmResume(), 0);
        const std::vector<Chain1Word> words = Chain1Words();
        ASSERT_GE(words.size(), c.tail.size());
        const std::size_t from = words.size() - c.tail.size();
        for (std::size_t k = 0; k < c.tail.size(); ++k) {
            if (c.tail[k].breakpt == kAnyWord) continue;
            EXPECT_EQ(words[from + k], c.tail[k]) << (c.arm ? "arm " : "thumb ") << k;
        }
    }
}

TEST_F(SequencesTest, RestartRunsOneTaggedNopThenBranchesToZero) {
    ASSERT_EQ(engine::ArmRestart(), 0);
    const std::vector<Chain1Word> expected = {{kNop, 1}, {0xE3A0F000, 0}};
    EXPECT_EQ(Chain1Words(), expected);
    // RESTART is the last instruction scan, and the TAP ends in Run-Test/Idle
    // after it, the entry that lets the core go.
    const record::TapWalk walk = Walk();
    ASSERT_FALSE(walk.scans.empty());
    EXPECT_EQ(walk.scans.back(), (TapScan{true, Bits(engine::kJtagRestart, 4), true, 0}));
    EXPECT_EQ(walk.end, TapState::RunTestIdle);
}

}  // namespace
}  // namespace engineunit
