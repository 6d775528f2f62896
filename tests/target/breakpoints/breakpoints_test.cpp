// Breakpoints: setting and clearing as target memory and the EmbeddedICE
// watchpoint registers show it, and programs that really stop at them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/breakpoints.h"
#include "engine/state.h"
#include "engine/transfer.h"
#include "platform/platform.h"
#include "tests/target/memory/sim_session.h"

namespace memtest {
namespace {

using engine::BreakClear;
using engine::BreakSet;
using engine::kBreakHardware;
using engine::kBreakPattern;
using engine::kBreakSoftware;

constexpr std::uint32_t kCode = 0x8000;
const std::vector<std::uint8_t> kBreakWord(4, 0xBE);

std::uint32_t Wp0Address() { return Board().Ice().Watchpoint(0).address; }
std::uint32_t Wp1Data() { return Board().Ice().Watchpoint(1).data; }

TEST(BreakpointSet, OddAddressIsRefusedAndTouchesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const std::vector<std::uint8_t> code = Pattern(8, 1);
    Poke(kCode, code);
    const std::uint64_t ports = platform::simbind::SimPortAccesses();
    std::uint8_t word[4];
    EXPECT_EQ(BreakSet(kCode + 1, kBreakSoftware, kBreakPattern, word), engine::kErrParam);
    EXPECT_EQ(BreakSet(kCode + 1, kBreakHardware, 0, nullptr), engine::kErrParam);
    EXPECT_EQ(BreakSet(kCode, 2, kBreakPattern, word), engine::kErrParam) << "unknown kind";
    EXPECT_EQ(BreakClear(kCode, 0, 2), engine::kErrParam) << "unknown kind";
    EXPECT_EQ(platform::simbind::SimPortAccesses(), ports);
    EXPECT_EQ(Peek(kCode, 8), code);
}

TEST(BreakpointSet, ArmSoftwareBreakpointReplacesTheWordAndClearPutsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    const std::vector<std::uint8_t> code = Pattern(4, 2);
    Poke(kCode, code);
    std::uint8_t replaced[4] = {};
    ASSERT_EQ(BreakSet(kCode, kBreakSoftware, kBreakPattern, replaced), 0);
    EXPECT_EQ(Peek(kCode, 4), kBreakWord);
    EXPECT_EQ(std::vector<std::uint8_t>(replaced, replaced + 4), code);
    // Command 51 carries the 4 bytes back as a little-endian word.
    const std::uint32_t back = std::uint32_t{replaced[0]} | std::uint32_t{replaced[1]} << 8 |
                               std::uint32_t{replaced[2]} << 16 | std::uint32_t{replaced[3]} << 24;
    ASSERT_EQ(BreakClear(kCode, back, kBreakSoftware), 0);
    EXPECT_EQ(Peek(kCode, 4), code);
}

TEST(BreakpointSet, MemoryMapDecidesWhereTheWordMayGo) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_NO_FATAL_FAILURE(AddRegion(0x9000, 0x100, engine::kRegionWriteOnly));
    ASSERT_NO_FATAL_FAILURE(AddRegion(0xA000, 0x100, engine::kRegionReadOnly));
    const std::vector<std::uint8_t> code = Pattern(4, 3);
    Poke(0x9000, code);
    Poke(0xA000, code);
    std::uint8_t replaced[4] = {};
    EXPECT_EQ(BreakSet(0x9000, kBreakSoftware, kBreakPattern, replaced), engine::kErrSwBreakWriteOnly);
    EXPECT_EQ(Peek(0x9000, 4), code);
    EXPECT_EQ(BreakSet(0xA000, kBreakSoftware, kBreakPattern, replaced), engine::kErrNotTaken)
        << "kept out: the read-back finds the instruction";
    EXPECT_EQ(Peek(0xA000, 4), code);
}

// A software breakpoint on RAM costs one word read, one word written and
// one word read back on the target's bus.
TEST(BreakpointSet, RamSetReadsTheWordWritesThePatternAndReadsItBack) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    Poke(kCode, Pattern(4, 5));
    Board().Mem().ResetCounters();
    std::uint8_t replaced[4] = {};
    ASSERT_EQ(BreakSet(kCode, kBreakSoftware, kBreakPattern, replaced), 0);
    EXPECT_EQ(BusWords(sim::AccessKind::Read), 2u);
    EXPECT_EQ(BusWords(sim::AccessKind::Write), 1u);
    EXPECT_EQ(Peek(kCode, 4), kBreakWord);
}

// Memory that does not take the pattern (a ROM on the bus, whose writes the
// bus ignores; a region the memory map keeps read-only): the set fails
// after its read-back, in either state, writes nothing more, leaves the
// pattern register alone, and the core never stops there.
struct NotTakenCase {
    const char* name;
    bool rom;    // a ROM on the bus, else a read-only region of the map
    bool thumb;  // the core halted in Thumb state
};
class PatternNotTaken : public testing::TestWithParam<NotTakenCase> {};

TEST_P(PatternNotTaken, SetFailsAndNothingIsRecorded) {
    const NotTakenCase& c = GetParam();
    constexpr std::uint32_t kRom = 0x200000;  // past the 1 MiB of RAM
    constexpr std::uint32_t kElse = 0x12345678;
    sim::TargetConfig config;
    if (c.rom) config.read_only.push_back({kRom, 0x1000});
    ASSERT_NO_FATAL_FAILURE(StartSession(config));
    const std::uint32_t at = c.rom ? kRom : 0xA000;
    if (!c.rom) {
        ASSERT_NO_FATAL_FAILURE(AddRegion(at, 0x100, engine::kRegionReadOnly));
    }
    const std::vector<std::uint8_t> code = Pattern(4, 6);
    ASSERT_TRUE(Board().LoadBytes(at, code));
    engine::SetHaltedInArm(!c.thumb);
    Board().Ice().WriteRegister(sim::kIceWp1Base + 2, kElse);
    Board().Mem().ResetCounters();
    std::uint8_t replaced[4] = {};
    EXPECT_EQ(BreakSet(at + (c.thumb ? 2 : 0), kBreakSoftware, kBreakPattern, replaced), engine::kErrNotTaken);
    EXPECT_EQ(Peek(at, 4), code);
    EXPECT_EQ(BusWords(sim::AccessKind::Read), 2u) << "the word, and the read-back";
    EXPECT_LE(BusWords(sim::AccessKind::Write), 1u) << "nothing written after the read-back";
    EXPECT_EQ(Wp1Data(), kElse) << "the pattern register is not written for a breakpoint not set";
    EXPECT_TRUE(Board().InDebug()) << "the core stays halted";
}

INSTANTIATE_TEST_SUITE_P(Memories, PatternNotTaken,
                         testing::Values(NotTakenCase{"RomArm", true, false}, NotTakenCase{"RomThumb", true, true},
                                         NotTakenCase{"ReadOnlyRegionArm", false, false}),
                         [](const testing::TestParamInfo<NotTakenCase>& i) { return std::string(i.param.name); });

TEST(BreakpointSet, PatternRegisterIsWrittenOnlyWhenItChanges) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    constexpr std::uint32_t kElse = 0x12345678;
    std::uint8_t replaced[4];
    Board().Ice().WriteRegister(sim::kIceWp1Base + 2, kElse);
    ASSERT_EQ(BreakSet(kCode, kBreakSoftware, kBreakPattern, replaced), 0);
    EXPECT_EQ(Wp1Data(), kBreakPattern) << "the first set after load writes the pattern";
    Board().Ice().WriteRegister(sim::kIceWp1Base + 2, kElse);
    ASSERT_EQ(BreakSet(kCode + 8, kBreakSoftware, kBreakPattern, replaced), 0);
    EXPECT_EQ(Wp1Data(), kElse) << "the second set finds it there already";
}

TEST(BreakpointSet, OneHardwareBreakpointAndClearingIt) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_EQ(BreakSet(0x100, kBreakHardware, 0, nullptr), 0);
    ASSERT_EQ(BreakSet(0x200, kBreakHardware, 0, nullptr), 0);
    EXPECT_EQ(Wp0Address(), 0x200u);
    ASSERT_EQ(BreakClear(0x200, 0, kBreakHardware), 0);
    EXPECT_EQ(Wp0Address(), 0xFFFFFFFFu);
}

TEST(BreakpointSet, RefusedWhileTheCoreRuns) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_EQ(engine::TargetRun(), 0);
    std::uint8_t replaced[4];
    EXPECT_EQ(BreakSet(kCode, kBreakSoftware, kBreakPattern, replaced), engine::kErrState);
    EXPECT_EQ(BreakSet(kCode, kBreakHardware, 0, nullptr), engine::kErrState);
    EXPECT_EQ(BreakClear(kCode, 0, kBreakSoftware), engine::kErrState);
    EXPECT_EQ(BreakClear(0, 0, kBreakHardware), engine::kErrState);
}

// ---- programs stopping at breakpoints ---------------------------------------------

std::vector<std::uint8_t> Program(const std::string& name, bool big) {
    std::ifstream f(std::string(BP_PROGRAM_DIR) + "/" + name + (big ? "-big" : "-little") + ".bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Loads a program at 0x8000 and leaves the core halted at its entry.
void Load(const std::string& name, bool big) {
    ASSERT_NO_FATAL_FAILURE(StartSession({}, big));
    const std::vector<std::uint8_t> image = Program(name, big);
    ASSERT_FALSE(image.empty()) << name;
    ASSERT_EQ(engine::TargetDownload(kCode, kCode, image.data(), static_cast<std::int32_t>(image.size()), 1), 0);
}

// Lets the core run for a while and reports whether it stopped by itself.
bool RunUntilStopped() {
    if (engine::TargetRun() != 0) return false;
    for (int ms = 0; ms < 200 && !Board().InDebug(); ++ms) platform::SleepMs(1);
    return Board().InDebug() && !Board().Core().AtSystemSpeed();
}

std::uint32_t SnapshotPc() {
    std::uint32_t pc = 0;
    EXPECT_EQ(engine::TargetReadReg(0, engine::kRegPc, &pc, 1), 0);
    return pc;
}

// bp_thumb: movs r1, #1 at kThumbA and movs r2, #2 at kThumbB, the two
// halves of one word, then movs r3, #3.
constexpr std::uint32_t kThumbA = 0x8080;
constexpr std::uint32_t kThumbB = 0x8082;

// Loads bp_thumb and stops the core once in its Thumb code, so a breakpoint
// set now takes its Thumb form; *word is then the word at kThumbA.
void LoadStoppedInThumb(bool big, std::vector<std::uint8_t>* word) {
    ASSERT_NO_FATAL_FAILURE(Load("bp_thumb", big));
    *word = Peek(kThumbA, 4);
    ASSERT_EQ(engine::TargetRun(), 0);
    platform::SleepMs(1);
    ASSERT_EQ(engine::TargetStop(), 0);
    ASSERT_EQ(engine::g_haltedInArm, 0);
}

// With every breakpoint cleared, bp_thumb runs to its end without stopping
// and has run all three of its instructions.
void ExpectThumbProgramRanThrough() {
    EXPECT_FALSE(RunUntilStopped());
    ASSERT_EQ(engine::TargetStop(), 0);
    std::uint32_t r1 = 0, r2 = 0, r3 = 0;
    ASSERT_EQ(engine::TargetReadReg(0, 1, &r1, 1), 0);
    ASSERT_EQ(engine::TargetReadReg(0, 2, &r2, 1), 0);
    ASSERT_EQ(engine::TargetReadReg(0, 3, &r3, 1), 0);
    EXPECT_EQ(r1, 1u);
    EXPECT_EQ(r2, 2u);
    EXPECT_EQ(r3, 3u);
}

std::uint32_t LeWord(const std::uint8_t b[4]) {
    return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 | std::uint32_t{b[3]} << 24;
}

constexpr std::uint32_t kArmMark = 0x8040;

TEST(BreakpointHit, ArmProgramStopsAtTheBreakpointAndGoesOnWhenCleared) {
    for (const std::int32_t kind : {kBreakSoftware, kBreakHardware}) {
        for (const bool big : {false, true}) {
            SCOPED_TRACE(std::string(kind == kBreakSoftware ? "software" : "hardware") + (big ? " BE" : " LE"));
            ASSERT_NO_FATAL_FAILURE(Load("bp_arm", big));
            std::uint8_t replaced[4] = {};
            ASSERT_EQ(BreakSet(kArmMark, kind, kBreakPattern, kind == kBreakSoftware ? replaced : nullptr), 0);
            ASSERT_TRUE(RunUntilStopped());
            EXPECT_EQ(Board().Core().Reg(2), 100u) << "the loop before the mark ran";
            EXPECT_EQ(Board().Core().Reg(3), 0u) << "the instruction at the mark did not";
            ASSERT_EQ(engine::TargetStop(), 0);
            EXPECT_EQ(SnapshotPc(), kArmMark);

            ASSERT_EQ(BreakClear(kArmMark, LeWord(replaced), kind), 0);
            EXPECT_FALSE(RunUntilStopped());
            ASSERT_EQ(engine::TargetStop(), 0);
            std::uint32_t r3 = 0, r4 = 0;
            ASSERT_EQ(engine::TargetReadReg(0, 3, &r3, 1), 0);
            ASSERT_EQ(engine::TargetReadReg(0, 4, &r4, 1), 0);
            EXPECT_EQ(r3, 0xAAu);
            EXPECT_EQ(r4, 0xBBu);
        }
    }
}

// A Thumb instruction is the halfword at its own address, in either byte
// order: the breakpoint fills that halfword and leaves the other one of its
// word, and clearing it puts the aligned word back.
TEST(BreakpointHit, ThumbBreakpointFillsTheInstructionsHalfword) {
    constexpr std::uint32_t kWordA = kThumbA;
    constexpr std::uint32_t kHalfB = kThumbB;
    struct Case {
        std::uint32_t at;
        std::uint32_t r1, r2;  // when stopped there
    };
    const Case cases[] = {{kWordA, 0, 0}, {kHalfB, 1, 0}};
    for (const bool big : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (big ? "BE" : "LE") << " at 0x" << std::hex << c.at);
            std::vector<std::uint8_t> word;
            ASSERT_NO_FATAL_FAILURE(LoadStoppedInThumb(big, &word));

            std::uint8_t replaced[4] = {};
            ASSERT_EQ(BreakSet(c.at, kBreakSoftware, kBreakPattern, replaced), 0);
            EXPECT_EQ(std::vector<std::uint8_t>(replaced, replaced + 4), word) << "the aligned word read";
            std::vector<std::uint8_t> want = word;
            want[c.at - kWordA] = 0xBE;
            want[c.at - kWordA + 1] = 0xBE;
            EXPECT_EQ(Peek(kWordA, 4), want);

            ASSERT_TRUE(RunUntilStopped());
            EXPECT_TRUE(Board().Core().Thumb());
            EXPECT_EQ(Board().Core().Reg(5), 0x10000u) << "the loop before the breakpoint ran";
            EXPECT_EQ(Board().Core().Reg(1), c.r1);
            EXPECT_EQ(Board().Core().Reg(2), c.r2);
            ASSERT_EQ(engine::TargetStop(), 0);
            EXPECT_EQ(SnapshotPc(), c.at);

            ASSERT_EQ(BreakClear(c.at, LeWord(replaced), kBreakSoftware), 0);
            EXPECT_EQ(Peek(kWordA, 4), word);
            ExpectThumbProgramRanThrough();
        }
    }
}

// Two Thumb breakpoints in one word, cleared in either order: each clear
// puts back exactly its own instruction and leaves the other breakpoint in
// place, and the program then runs both instructions.
TEST(BreakpointHit, TwoThumbBreakpointsInOneWordClearInEitherOrder) {
    constexpr std::uint32_t kWordA = kThumbA;
    constexpr std::uint32_t kHalfB = kThumbB;
    for (const bool big : {false, true}) {
        for (const bool aFirst : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (big ? "BE" : "LE") << (aFirst ? ", A cleared first" : ", B cleared first"));
            std::vector<std::uint8_t> word;
            ASSERT_NO_FATAL_FAILURE(LoadStoppedInThumb(big, &word));

            std::uint8_t replacedA[4] = {}, replacedB[4] = {};
            ASSERT_EQ(BreakSet(kWordA, kBreakSoftware, kBreakPattern, replacedA), 0);
            ASSERT_EQ(BreakSet(kHalfB, kBreakSoftware, kBreakPattern, replacedB), 0);
            EXPECT_EQ(Peek(kWordA, 4), kBreakWord);

            const std::uint32_t first = aFirst ? kWordA : kHalfB;
            const std::uint32_t second = aFirst ? kHalfB : kWordA;
            ASSERT_EQ(BreakClear(first, LeWord(aFirst ? replacedA : replacedB), kBreakSoftware), 0);
            std::vector<std::uint8_t> half = kBreakWord;  // the other one still set
            half[first - kWordA] = word[first - kWordA];
            half[first - kWordA + 1] = word[first - kWordA + 1];
            EXPECT_EQ(Peek(kWordA, 4), half);
            ASSERT_EQ(BreakClear(second, LeWord(aFirst ? replacedB : replacedA), kBreakSoftware), 0);
            EXPECT_EQ(Peek(kWordA, 4), word);

            ExpectThumbProgramRanThrough();
        }
    }
}

// A host that gives back another word than the one it was handed decides
// the breakpoint's own bytes (its halfword in Thumb form, the word in ARM
// form); the rest of the word stays as memory holds it.
TEST(BreakpointSet, AnotherWordGivenBackDecidesOnlyTheBreakpointsOwnBytes) {
    constexpr std::uint32_t kWordA = kThumbA;
    constexpr std::uint32_t kHalfB = kThumbB;
    constexpr std::uint32_t kHostWord = 0x44332211;  // bytes 11 22 33 44 in address order
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "BE" : "LE");
        std::vector<std::uint8_t> word;
        ASSERT_NO_FATAL_FAILURE(LoadStoppedInThumb(big, &word));
        std::uint8_t replaced[4] = {};
        ASSERT_EQ(BreakSet(kHalfB, kBreakSoftware, kBreakPattern, replaced), 0);
        ASSERT_EQ(BreakClear(kHalfB, kHostWord, kBreakSoftware), 0);
        EXPECT_EQ(Peek(kWordA, 4), (std::vector<std::uint8_t>{word[0], word[1], 0x33, 0x44}));

        // ARM form: halted in ARM state after a download.
        ASSERT_NO_FATAL_FAILURE(Load("bp_arm", big));
        ASSERT_EQ(BreakSet(kArmMark, kBreakSoftware, kBreakPattern, replaced), 0);
        ASSERT_EQ(BreakClear(kArmMark, kHostWord, kBreakSoftware), 0);
        EXPECT_EQ(Peek(kArmMark, 4), (std::vector<std::uint8_t>{0x11, 0x22, 0x33, 0x44}));
    }
}

}  // namespace
}  // namespace memtest
