// The CFI part's state machine as its data sheet describes it: command
// sequences in, mode, status bits and cell contents out, cycle by cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/flash/cfi_amd.h"
#include "sim/flash/cfi_part.h"
#include "sim/flash/flash_store.h"
#include "sim/mem/memory.h"

namespace {

using Mode = sim::CfiAmdPart::Mode;

// Short operations so that a table can step through them.
constexpr sim::CfiAmdPart::Timing kTiming{/*program=*/100,         /*program_limit=*/1000,   /*sector_erase=*/5000,
                                          /*chip_erase=*/20000,     /*erase_window=*/50,      /*protected_program=*/10,
                                          /*protected_erase=*/300};

// Word addresses in the bottom-boot map: sector 0 (16K) at 0, sector 4 (the
// first 64K) at byte 0x10000, sector 5 at 0x20000.
constexpr std::uint32_t kS0 = 0x0000 / 2, kS4 = 0x10000 / 2, kS5 = 0x20000 / 2, kS34 = 0x1F0000 / 2;

enum class Op { Write, Read, ReadMasked, Toggles, Steady, Wait, Mode };
struct Step {
    Op op;
    std::uint32_t word = 0;
    std::uint32_t value = 0;  // data written / expected / cycles to wait / mode
    std::uint16_t mask = 0xFFFF;
};
Step W(std::uint32_t w, std::uint16_t d) { return {Op::Write, w, d}; }
Step R(std::uint32_t w, std::uint16_t expect) { return {Op::Read, w, expect}; }
Step RM(std::uint32_t w, std::uint16_t mask, std::uint16_t expect) { return {Op::ReadMasked, w, expect, mask}; }
// Two reads whose bits under mask differ / are the same.
Step Toggle(std::uint32_t w, std::uint16_t mask) { return {Op::Toggles, w, 0, mask}; }
Step Steady(std::uint32_t w, std::uint16_t mask) { return {Op::Steady, w, 0, mask}; }
Step Wait(std::uint64_t cycles) { return {Op::Wait, 0, static_cast<std::uint32_t>(cycles)}; }
Step Is(Mode m) { return {Op::Mode, 0, static_cast<std::uint32_t>(m)}; }

std::vector<Step> Unlock() { return {W(0x555, 0xAA), W(0x2AA, 0x55)}; }
std::vector<Step> Cmd(std::uint16_t c) {
    auto s = Unlock();
    s.push_back(W(0x555, c));
    return s;
}
std::vector<Step> Program(std::uint32_t w, std::uint16_t d) {
    auto s = Cmd(0xA0);
    s.push_back(W(w, d));
    return s;
}
std::vector<Step> SectorErase(std::uint32_t w) {
    auto s = Cmd(0x80);
    for (const Step& x : Unlock()) s.push_back(x);
    s.push_back(W(w, 0x30));
    return s;
}
std::vector<Step> ChipErase(std::uint32_t at = 0x555) {
    auto s = Cmd(0x80);
    for (const Step& x : Unlock()) s.push_back(x);
    s.push_back(W(at, 0x10));
    return s;
}
std::vector<Step> Cat(std::initializer_list<std::vector<Step>> parts) {
    std::vector<Step> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

constexpr std::uint16_t kDq7 = 0x80, kDq6 = 0x40, kDq5 = 0x20, kDq3 = 0x08, kDq2 = 0x04;

struct Case {
    std::string name;
    std::vector<Step> steps;
    std::vector<std::uint32_t> protect = {};  // sectors protected beforehand
};

class CfiPart : public ::testing::TestWithParam<Case> {
protected:
    CfiPart() : memory(sim::Memory::Empty{}) {
        memory.AddRom(0, sim::Am29lv160db().size_bytes, "flash");
        store.FillErased();
        // Programmed beforehand: one word in sectors 0, 4 and 5.
        store.SetHalf(kS0 * 2, 0x0A0A);
        store.SetHalf(kS4 * 2, 0x4444);
        store.SetHalf(kS5 * 2, 0x5555);
    }
    sim::Memory memory;
    sim::FlashStore store{memory, 0, sim::Am29lv160db().size_bytes};
    std::uint64_t now = 0;
    sim::CfiAmdPart part{sim::Am29lv160db(), store, now, kTiming};
};

TEST_P(CfiPart, FollowsTheDataSheet) {
    for (std::uint32_t sector : GetParam().protect) part.SetProtected(sector, true);
    const auto& steps = GetParam().steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        ++now;  // every bus cycle takes one cycle of board time
        switch (s.op) {
            case Op::Write: part.Write(s.word, static_cast<std::uint16_t>(s.value)); break;
            case Op::Read: EXPECT_EQ(part.Read(s.word), s.value) << std::hex << "word 0x" << s.word; break;
            case Op::ReadMasked: EXPECT_EQ(part.Read(s.word) & s.mask, s.value) << std::hex << "word 0x" << s.word; break;
            case Op::Toggles:
            case Op::Steady: {
                const std::uint16_t a = part.Read(s.word), b = part.Read(s.word);
                EXPECT_EQ((a ^ b) & s.mask, s.op == Op::Toggles ? s.mask : 0) << std::hex << a << " " << b;
                break;
            }
            case Op::Wait: now += s.value; break;
            case Op::Mode: EXPECT_EQ(static_cast<int>(part.CurrentMode()), static_cast<int>(s.value)); break;
        }
    }
}

const Case kCases[] = {
    {"ReadsArrayAfterPowerUp", {Is(Mode::ReadArray), R(kS0, 0x0A0A), R(kS0 + 1, 0xFFFF)}},
    {"AutoselectGivesIdsAndProtection",
     Cat({Cmd(0x90), {Is(Mode::Autoselect), R(0x00, 0x0001), R(0x01, 0x2249), R(kS5 + 0x02, 0x0000),
                      W(0x1234, 0xF0), Is(Mode::ReadArray), R(kS5, 0x5555)}})},
    {"AutoselectIgnoresAddressBitsAboveA10InUnlockCycles",
     {W(0x10555, 0xAA), W(0x7F2AA, 0x55), W(0x20555, 0x90), Is(Mode::Autoselect), R(0x01, 0x2249)}},
    {"QueryTableFromReadArray",
     {W(0x55, 0x98), Is(Mode::Query), R(0x10, 'Q'), R(0x11, 'R'), R(0x12, 'Y'), R(0x13, 0x0002), R(0x14, 0),
      R(0x15, 0x0040), R(0x16, 0), R(0x1F, 0x0004), R(0x21, 0x000A), R(0x27, 0x0015), R(0x2C, 4),
      // 1 x 16K, 2 x 8K, 1 x 32K, 31 x 64K
      R(0x2D, 0), R(0x2E, 0), R(0x2F, 0x40), R(0x30, 0), R(0x31, 1), R(0x33, 0x20), R(0x35, 0), R(0x37, 0x80),
      R(0x39, 30), R(0x3A, 0), R(0x3B, 0), R(0x3C, 1), R(0x40, 'P'), R(0x41, 'R'), R(0x42, 'I'), R(0x43, '1'),
      R(0x44, '0'), R(0x46, 2), W(0, 0xF0), Is(Mode::ReadArray), R(kS0, 0x0A0A)}},
    {"QueryFromAutoselectResetsBackToAutoselect",
     Cat({Cmd(0x90), {W(0x55, 0x98), R(0x10, 'Q'), W(0, 0xF0), Is(Mode::Autoselect), R(0x00, 0x0001), W(0, 0xF0),
                      Is(Mode::ReadArray)}})},
    {"QueryCommandAtAnotherAddressIsIgnored", {W(0x56, 0x98), Is(Mode::ReadArray), R(0x10, 0xFFFF)}},
    {"ProgramShowsStatusThenTheData",
     Cat({Program(kS0 + 1, 0x1234),
          {Is(Mode::Programming), RM(kS0 + 1, kDq7 | kDq5, kDq7), RM(kS5, kDq7, kDq7), Toggle(kS0 + 1, kDq6),
           Steady(kS0 + 1, kDq2), W(0, 0xF0), Is(Mode::Programming), Wait(100), Is(Mode::ReadArray),
           R(kS0 + 1, 0x1234)}})},
    {"ProgramPollsTheComplementOfDq7", Cat({Program(kS0 + 1, 0x0080), {RM(kS0 + 1, kDq7, 0)}})},
    {"ProgrammingOnlyClearsBitsAndAOneBackSetsDq5",
     Cat({Program(kS0, 0x0F0F),  // 0x0A0A & 0x0F0F: 0x0A0A, a 0 programmed to 1
          {Is(Mode::Programming), RM(kS0, kDq5, 0), Wait(200), Is(Mode::Programming), RM(kS0, kDq5, 0),
           Wait(1000), Is(Mode::ProgramFailed), RM(kS0, kDq5 | kDq7, kDq5 | kDq7), Toggle(kS0, kDq6),
           W(0x555, 0xAA), Is(Mode::ProgramFailed), W(0, 0xF0), Is(Mode::ReadArray), R(kS0, 0x0A0A)}})},
    {"ProgramOfClearedBitsOverAProgrammedWord",
     Cat({Program(kS5, 0x1541), {Wait(100), Is(Mode::ReadArray), R(kS5, 0x1541)}})},
    {"WrongThirdCycleReturnsToReadArray",
     Cat({Unlock(), {W(0x555, 0x77), Is(Mode::ReadArray), W(kS0 + 1, 0x0000), Is(Mode::ReadArray),
                     R(kS0 + 1, 0xFFFF)}})},
    {"SecondUnlockAtTheWrongAddressReturnsToReadArray",
     {W(0x555, 0xAA), W(0x2AB, 0x55), W(0x555, 0xA0), W(kS0 + 1, 0x0000), Is(Mode::ReadArray), R(kS0 + 1, 0xFFFF)}},
    {"ResetInASequenceReturnsToReadArray",
     {W(0x555, 0xAA), W(0x2AA, 0x55), W(0x555, 0xF0), W(kS0 + 1, 0x0000), Is(Mode::ReadArray), R(kS0 + 1, 0xFFFF)}},
    {"SectorEraseWindowThenEraseStatusThenErased",
     Cat({SectorErase(kS4 + 0x100),
          {Is(Mode::EraseWindow), RM(kS4, kDq7 | kDq3, 0), Toggle(kS4, kDq6 | kDq2), Steady(kS5, kDq2), Wait(50),
           Is(Mode::Erasing), RM(kS4, kDq7 | kDq3, kDq3), Toggle(kS4 + 7, kDq6 | kDq2), Steady(kS0, kDq2),
           Wait(4900), Is(Mode::Erasing), Wait(100), Is(Mode::ReadArray), R(kS4, 0xFFFF), R(kS5, 0x5555),
           R(kS0, 0x0A0A)}})},
    {"FurtherSectorsInTheWindowAreErasedToo",
     Cat({SectorErase(kS4), {W(kS0, 0x30), Is(Mode::EraseWindow), Wait(50 + 5000), Is(Mode::Erasing), Wait(5000),
                             Is(Mode::ReadArray), R(kS4, 0xFFFF), R(kS0, 0xFFFF), R(kS5, 0x5555)}})},
    {"AnotherCommandInTheWindowCancelsTheErase",
     Cat({SectorErase(kS4), {W(0x555, 0xAA), Is(Mode::ReadArray), Wait(20000), R(kS4, 0x4444)}})},
    {"ASectorAfterTheWindowClosedIsNotAdded",
     Cat({SectorErase(kS4), {Wait(60), W(kS5, 0x30), Wait(5000), Is(Mode::ReadArray), R(kS4, 0xFFFF),
                             R(kS5, 0x5555)}})},
    {"ChipErase",
     Cat({ChipErase(), {Is(Mode::Erasing), RM(kS34, kDq7 | kDq3, kDq3), Toggle(kS34, kDq6 | kDq2), Wait(20000),
                        Is(Mode::ReadArray), R(kS0, 0xFFFF), R(kS4, 0xFFFF), R(kS5, 0xFFFF)}})},
    {"ChipEraseCannotBeSuspended",
     Cat({ChipErase(), {Wait(100), W(0, 0xB0), Is(Mode::Erasing), Wait(20000), Is(Mode::ReadArray), R(kS5, 0xFFFF)}})},
    {"ChipEraseCommandAtTheWrongAddressIsIgnored",
     Cat({ChipErase(0x554), {Is(Mode::ReadArray), Wait(20000), R(kS4, 0x4444)}})},
    {"EraseSuspendReadProgramAndResume",
     Cat({SectorErase(kS4),
          {Wait(50), Wait(1000), W(0, 0xB0), Is(Mode::EraseSuspended),
           // the suspended sector: DQ7 high, DQ6 still, DQ2 toggling; others read array data
           RM(kS4, kDq7, kDq7), Steady(kS4, kDq6), Toggle(kS4, kDq2), R(kS5, 0x5555), R(kS0, 0x0A0A)},
          Program(kS5 + 1, 0x0001),
          {Is(Mode::Programming), Wait(100), Is(Mode::EraseSuspended), R(kS5 + 1, 0x0001)},
          Program(kS4 + 1, 0x0000),  // not in a suspended sector
          {Is(Mode::EraseSuspended), Wait(100000), Is(Mode::EraseSuspended), W(0, 0x30), Is(Mode::Erasing),
           Wait(3800), Is(Mode::Erasing), Wait(200), Is(Mode::ReadArray), R(kS4, 0xFFFF), R(kS4 + 1, 0xFFFF),
           R(kS5 + 1, 0x0001)}})},
    {"SuspendInTheWindowSuspendsAtOnce",
     Cat({SectorErase(kS4), {W(0, 0xB0), Is(Mode::EraseSuspended), R(kS5, 0x5555), W(0, 0x30), Is(Mode::Erasing),
                             Wait(5000), Is(Mode::ReadArray), R(kS4, 0xFFFF)}})},
    {"AutoselectAndQueryDuringEraseSuspend",
     Cat({SectorErase(kS4), {Wait(100), W(0, 0xB0)}, Cmd(0x90),
          {R(0x01, 0x2249), W(0, 0xF0), Is(Mode::EraseSuspended), W(0x55, 0x98), R(0x10, 'Q'), W(0, 0xF0),
           Is(Mode::EraseSuspended)}})},
    {"SuspendIsIgnoredWhileProgrammingAndInReadArray",
     Cat({{W(0, 0xB0), Is(Mode::ReadArray)}, Program(kS0 + 1, 0x00FF), {W(0, 0xB0), Is(Mode::Programming)}})},
    {"EraseCannotStartDuringEraseSuspend",
     Cat({SectorErase(kS4), {Wait(100), W(0, 0xB0)}, SectorErase(kS5), {Is(Mode::EraseSuspended), R(kS5, 0x5555)}})},
    {"AutoselectShowsProtectedSectors", Cat({Cmd(0x90), {R(kS4 + 2, 0x0001), R(kS5 + 2, 0x0000), R(kS0 + 2, 0x0001)}}),
     {0, 4}},
    {"ProgramInAProtectedSectorShowsStatusThenChangesNothing",
     Cat({Program(kS4 + 1, 0x0000), {Is(Mode::Programming), RM(kS4 + 1, kDq7, kDq7), Toggle(kS4 + 1, kDq6), Wait(10),
                                      Is(Mode::ReadArray), R(kS4 + 1, 0xFFFF)}}),
     {4}},
    {"SectorEraseSkipsProtectedSectors",
     Cat({SectorErase(kS4), {W(kS5, 0x30), Wait(50), Is(Mode::Erasing), Wait(5000), Is(Mode::ReadArray),
                             R(kS4, 0x4444), R(kS5, 0xFFFF)}}),
     {4}},
    {"EraseOfProtectedSectorsOnlyShowsStatusBriefly",
     Cat({SectorErase(kS4), {Wait(50), Is(Mode::Erasing), Toggle(kS4, kDq6), Wait(300), Is(Mode::ReadArray),
                             R(kS4, 0x4444)}}),
     {4}},
    {"ChipEraseSkipsProtectedSectors",
     Cat({ChipErase(), {Wait(20000), Is(Mode::ReadArray), R(kS0, 0x0A0A), R(kS4, 0xFFFF), R(kS5, 0xFFFF)}}), {0}},
    {"UnlockBypassProgramsWithTwoCycles",
     Cat({Cmd(0x20), {Is(Mode::UnlockBypass), W(0x1234, 0xA0), W(kS0 + 2, 0x0202), Is(Mode::Programming), Wait(100),
                      Is(Mode::UnlockBypass), R(kS0 + 2, 0x0202), W(0, 0xA0), W(kS0 + 3, 0x0303), Wait(100),
                      R(kS0 + 3, 0x0303), W(0, 0xF0), Is(Mode::UnlockBypass), W(0, 0x90), W(0, 0x00),
                      Is(Mode::ReadArray), W(0, 0xA0), W(kS0 + 4, 0), R(kS0 + 4, 0xFFFF)}})},
};

INSTANTIATE_TEST_SUITE_P(Sequences, CfiPart, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(CfiPartTiming, DataSheetTimesInBoardCyclesDividedByFlashTime) {
    const sim::CfiPartFacts& facts = sim::Am29lv160db();
    constexpr std::uint64_t kCyclesPerUs = 10;  // the board's 10 MHz clock
    const auto t = sim::CfiAmdPart::TimingFor(facts, kCyclesPerUs, 1);
    EXPECT_EQ(t.program, 110u);            // 11 us
    EXPECT_EQ(t.program_limit, 3600u);     // 360 us
    EXPECT_EQ(t.sector_erase, 7000000u);   // 0.7 s
    EXPECT_EQ(t.chip_erase, 250000000u);   // 25 s
    EXPECT_EQ(t.erase_window, 500u);       // 50 us
    const auto fast = sim::CfiAmdPart::TimingFor(facts, kCyclesPerUs, 1000);
    EXPECT_EQ(fast.program, 1u) << "never shorter than a cycle";
    EXPECT_EQ(fast.sector_erase, 7000u);
    EXPECT_EQ(fast.erase_window, 500u) << "the time-out is the part's own, not an operation";
}

TEST(CfiPartTiming, QueryTableTimesMatchTheDataSheetTimes) {
    // The driver's timeouts come from the table: typical 2^N us per word and
    // 2^N ms per sector must cover the modelled times.
    const sim::CfiPartFacts& facts = sim::Am29lv160db();
    const std::uint32_t program_us = 1u << facts.query[0x1F - sim::kCfiQueryBase];
    const std::uint32_t erase_ms = 1u << facts.query[0x21 - sim::kCfiQueryBase];
    EXPECT_GE(program_us, facts.word_program_typ_us);
    EXPECT_GE(erase_ms * 1000u, facts.sector_erase_typ_us);
    EXPECT_GE(program_us << facts.query[0x23 - sim::kCfiQueryBase], facts.word_program_max_us);
}

}  // namespace
