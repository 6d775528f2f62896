// IEEE 1149.1 conformance of the simulated ARM7TDMI TAP, driven on its pins.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/jtag/tap.h"
#include "tests/sim/debug/debug_words.h"
#include "tests/sim/tap/pin_jtag.h"

namespace {

using sim::Tap;
using sim::TapState;

// Records what the TAP hands to the logic behind scan chains 1 and 2.
struct ChainLog : sim::TapClient {
    // Handed back for every capture, whichever chain is asked for, so a test must set it before
    // the scan that captures it.
    std::uint64_t capture_value = 0;
    std::vector<std::pair<unsigned, std::uint64_t>> updates;
    std::vector<unsigned> captures;
    int idle_clocks = 0;
    int dclks = 0;
    int restarts = 0;

    std::uint64_t CaptureChain(unsigned chain) override {
        captures.push_back(chain);
        return capture_value;
    }
    void UpdateChain(unsigned chain, std::uint64_t bits) override { updates.push_back({chain, bits}); }
    // Every idle clock is counted, and those flagged as debug clocks are counted a second time in
    // dclks.
    void IdleClock(bool dclk) override {
        ++idle_clocks;
        if (dclk) ++dclks;
    }
    void RestartEntered() override { ++restarts; }
};

// The order of the members matters: the TAP is built on the log and the bit-banger on the TAP, and
// members are constructed in the order declared.
struct Bench {
    ChainLog log;
    Tap tap{log};
    simtest::PinJtag<Tap> jtag{tap};

    // Both scans stop in their Update state, so selecting a chain never passes through
    // Run-Test/Idle and adds no idle clocks. SCAN_N stays in the instruction register, so the
    // caller must load INTEST before scanning the chain itself.
    void SelectChain(unsigned chain) {
        jtag.ScanIr(0x2, 4, false);  // SCAN_N
        jtag.ScanDr(chain, 4, false);
    }
};

using simtest::kIdcode, simtest::kIntest, simtest::kRestart, simtest::kScanN;

// The controller diagram, written out as the standard draws it.
const std::map<std::string, std::pair<std::string, std::string>> kIeeeTable = {
    // state               TMS=0               TMS=1
    // clang-format off
    {"Test-Logic-Reset", {"Run-Test/Idle", "Test-Logic-Reset"}},
    {"Run-Test/Idle", {"Run-Test/Idle", "Select-DR-Scan"}},
    {"Select-DR-Scan", {"Capture-DR", "Select-IR-Scan"}},
    {"Capture-DR", {"Shift-DR", "Exit1-DR"}},
    {"Shift-DR", {"Shift-DR", "Exit1-DR"}},
    {"Exit1-DR", {"Pause-DR", "Update-DR"}},
    {"Pause-DR", {"Pause-DR", "Exit2-DR"}},
    {"Exit2-DR", {"Shift-DR", "Update-DR"}},
    {"Update-DR", {"Run-Test/Idle", "Select-DR-Scan"}},
    {"Select-IR-Scan", {"Capture-IR", "Test-Logic-Reset"}},
    {"Capture-IR", {"Shift-IR", "Exit1-IR"}},
    {"Shift-IR", {"Shift-IR", "Exit1-IR"}},
    {"Exit1-IR", {"Pause-IR", "Update-IR"}},
    {"Pause-IR", {"Pause-IR", "Exit2-IR"}},
    {"Exit2-IR", {"Shift-IR", "Update-IR"}},
    {"Update-IR", {"Run-Test/Idle", "Select-DR-Scan"}},
    // clang-format on
};

// The TMS sequence from Test-Logic-Reset to each state (breadth first over
// the standard's table).
std::map<std::string, std::vector<bool>> PathsFromReset() {
    std::map<std::string, std::vector<bool>> paths{{"Test-Logic-Reset", {}}};
    std::deque<std::string> todo{"Test-Logic-Reset"};
    while (!todo.empty()) {
        const std::string s = todo.front();
        todo.pop_front();
        const auto& next = kIeeeTable.at(s);
        for (bool tms : {false, true}) {
            const std::string& n = tms ? next.second : next.first;
            // An entry in paths also marks the state as visited. Breadth-first order makes the
            // first path found a shortest one, so later ones are ignored.
            if (paths.count(n)) continue;
            // The path is the predecessor's plus one step: Run-Test/Idle is 0, Select-DR-Scan 0 1,
            // and Capture-DR 0 1 0.
            paths[n] = paths[s];
            paths[n].push_back(tms);
            todo.push_back(n);
        }
    }
    return paths;
}

TEST(TapStateMachine, EveryTransitionFollowsTheIeeeTable) {
    const auto paths = PathsFromReset();
    // Reaching all 16 states means that the lookups by state name below find a path for each row
    // of the table.
    ASSERT_EQ(paths.size(), 16u);
    for (const auto& [from, next] : kIeeeTable) {
        for (bool tms : {false, true}) {
            Bench b;
            for (int i = 0; i < 5; ++i) b.jtag.Clock(true);
            for (bool step : paths.at(from)) b.jtag.Clock(step);
            // Confirms that the walk arrived where intended; otherwise the next check would judge
            // a transition from some other state.
            ASSERT_EQ(std::string(sim::TapStateName(b.tap.State())), from);
            b.jtag.Clock(tms);
            EXPECT_EQ(std::string(sim::TapStateName(b.tap.State())), tms ? next.second : next.first)
                << "from " << from << " with TMS=" << tms;
        }
    }
}

TEST(TapStateMachine, FiveTmsHighClocksResetFromEveryState) {
    const auto paths = PathsFromReset();
    for (const auto& [state, path] : paths) {
        Bench b;
        // No reset clocks come first here, so the path counts on a new TAP starting in
        // Test-Logic-Reset.
        for (bool step : path) b.jtag.Clock(step);
        // Five are needed in the longest case: from Shift-DR they pass Exit1-DR, Update-DR,
        // Select-DR-Scan and Select-IR-Scan before Test-Logic-Reset.
        for (int i = 0; i < 5; ++i) b.jtag.Clock(true);
        EXPECT_EQ(b.tap.State(), TapState::TestLogicReset) << "from " << state;
    }
}

TEST(TapRegisters, IdcodeIsSelectedByReset) {
    Bench b;
    b.jtag.ResetToIdle();
    // No instruction was scanned in, so what comes out is the register that reset itself selected.
    EXPECT_EQ(b.jtag.ScanDr(0, 32), 0x3F0F0F0Fu);
}

TEST(TapRegisters, IdcodeAfterScanNIsStillTheArm7tdmiCode) {
    Bench b;
    b.jtag.ResetToIdle();
    b.SelectChain(2);
    b.jtag.ScanIr(kIdcode, 4);
    const std::uint64_t id = b.jtag.ScanDr(0, 32);
    EXPECT_EQ(id & 0xFFF, 0xF0Fu);
    EXPECT_EQ(id, 0x3F0F0F0Fu);
}

TEST(TapRegisters, InstructionRegisterCapturesBinary0001) {
    Bench b;
    b.jtag.ResetToIdle();
    EXPECT_EQ(b.jtag.ScanIr(0xF, 4), 0x1u);
    // The second scan follows a loaded BYPASS code, which shows that the captured value is fixed
    // and not the current instruction.
    EXPECT_EQ(b.jtag.ScanIr(0x0, 4), 0x1u);
}

// BYPASS and every code the ARM7TDMI does not use put the one-bit bypass
// register in the path: the pattern comes back delayed by one, led by 0.
TEST(TapRegisters, BypassAndUnusedCodesDelayByOneBitAfterAZero) {
    const std::uint64_t pattern = 0x1A5;  // 9 bits
    for (std::uint64_t code :
         {0xFull, 0x1ull, 0x6ull, 0x8ull, 0xAull, 0xBull, 0xDull, 0x4ull, 0x5ull, 0x7ull, 0x9ull}) {
        Bench b;
        b.jtag.ResetToIdle();
        b.jtag.ScanIr(code, 4);
        // Ten clocks carry the leading zero and all nine pattern bits: 0x1A5 comes back as 0x34A.
        EXPECT_EQ(b.jtag.ScanDr(pattern, 10), (pattern << 1) & 0x3FF) << "IR code " << code;
        EXPECT_TRUE(b.log.captures.empty());
    }
}

TEST(TapRegisters, ScanNCapturesBinary1000AndSelectsAtUpdate) {
    Bench b;
    b.jtag.ResetToIdle();
    b.jtag.ScanIr(kScanN, 4, false);
    // The same scan shifts out the fixed capture value and shifts in the new chain number, which
    // takes effect at Update-DR.
    EXPECT_EQ(b.jtag.ScanDr(1, 4, false), 0x8u);
    EXPECT_EQ(b.tap.SelectedChain(), 1u);
    b.jtag.ScanIr(kIntest, 4, false);
    b.log.capture_value = 0x1'2345'6789ull;
    EXPECT_EQ(b.jtag.ScanDr(0, 33, true), 0x1'2345'6789ull);
    // Only the INTEST scan reached the client; the SCAN_N scan before it was handled inside the
    // TAP.
    ASSERT_EQ(b.log.captures.size(), 1u);
    EXPECT_EQ(b.log.captures[0], 1u);
}

TEST(TapRegisters, Chain3IsSelectedAfterReset) {
    Bench b;
    b.jtag.ResetToIdle();
    // Chain 2 is selected first so that the 3 read below can only come from the reset.
    b.SelectChain(2);
    b.jtag.ResetToIdle();
    EXPECT_EQ(b.tap.SelectedChain(), 3u);
    b.jtag.ScanIr(kIntest, 4);
    b.jtag.ScanDr(0x3F, 38);
    // Neither the SCAN_N scan nor the update of chain 3 is passed on to the client.
    EXPECT_TRUE(b.log.updates.empty());
}

TEST(TapRegisters, Chain2UpdateDeliversThe38BitsShiftedIn) {
    Bench b;
    b.jtag.ResetToIdle();
    b.SelectChain(2);
    b.jtag.ScanIr(kIntest, 4, false);
    // Chain 2 holds 32 data bits, a five-bit register address and a write bit on top. Here that is
    // data 0xF0, address 12 and write, or 0x2C000000F0.
    const std::uint64_t bits = (1ull << 37) | (12ull << 32) | 0xF0;
    b.jtag.ScanDr(bits, 38, false);
    ASSERT_EQ(b.log.updates.size(), 1u);
    EXPECT_EQ(b.log.updates[0].first, 2u);
    EXPECT_EQ(b.log.updates[0].second, bits);
}

TEST(TapPins, TdoChangesOnlyOnTheFallingEdge) {
    Bench b;
    b.jtag.ResetToIdle();
    b.jtag.Clock(true);
    b.jtag.Clock(false);  // Capture-DR (IDCODE)
    b.jtag.Clock(false);  // capture happens, now in Shift-DR
    // Clock leaves TCK high, so this falling edge is what puts the first bit on TDO.
    b.tap.SetPins(false, false, false);
    EXPECT_TRUE(b.tap.Tdo());           // IDCODE bit 0
    b.tap.SetPins(true, false, false);  // shifts: bit 1 (1) is now nearest TDO
    // TCK is already high, so this is no edge and must not shift. If it did, bit 4 would reach TDO
    // one period early and the check made with TCK high would fail.
    b.tap.SetPins(true, false, false);
    b.tap.SetPins(false, false, false);
    EXPECT_TRUE(b.tap.Tdo());
    b.tap.SetPins(true, false, false);  // bit 2 (1)
    b.tap.SetPins(false, false, false);
    b.tap.SetPins(true, false, false);  // bit 3 (1)
    b.tap.SetPins(false, false, false);
    b.tap.SetPins(true, false, false);  // bit 4 (0) comes next, but TCK is still high
    EXPECT_TRUE(b.tap.Tdo());
    b.tap.SetPins(false, false, false);
    EXPECT_FALSE(b.tap.Tdo());
}

TEST(TapDebugClock, DclkOnlyWithIntestAndChain1ForEdgesAlreadyInIdle) {
    struct Case {
        const char* what;
        unsigned chain;
        std::uint64_t ir;
        int expected_dclks;
    };
    // The five debug clocks are the four idle periods plus the first edge of the following scan,
    // which still starts in Run-Test/Idle. The edge that enters the state doesn't count.
    const Case cases[] = {
        // clang-format off
        {"INTEST, chain 1", 1, kIntest, 5},
        {"INTEST, chain 2", 2, kIntest, 0},
        {"IDCODE, chain 1", 1, kIdcode, 0},
        {"SCAN_N, chain 1", 1, kScanN, 0},
        {"BYPASS, chain 1", 1, 0xF, 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        Bench b;
        b.jtag.ResetToIdle();
        b.SelectChain(c.chain);
        b.jtag.ScanIr(c.ir, 4, true);  // enters Run-Test/Idle: no clock yet
        EXPECT_EQ(b.log.dclks, 0) << c.what;
        b.jtag.Idle(4);              // four periods in Run-Test/Idle
        // Ending in Update-DR keeps the TAP from going back to Run-Test/Idle before the count is
        // checked.
        b.jtag.ScanDr(0, 4, false);  // the first edge of the scan leaves Run-Test/Idle
        EXPECT_EQ(b.log.dclks, c.expected_dclks) << c.what;
    }
}

TEST(TapDebugClock, RestartIsSignalledOnceOnEnteringIdle) {
    Bench b;
    b.jtag.ResetToIdle();
    // Stopping in Update-IR makes RESTART current without entering Run-Test/Idle, so the moment of
    // the signal can be seen separately.
    b.jtag.ScanIr(kRestart, 4, false);
    EXPECT_EQ(b.log.restarts, 0);
    b.jtag.Clock(false);  // Update-IR -> Run-Test/Idle
    EXPECT_EQ(b.log.restarts, 1);
    b.jtag.Idle(3);
    EXPECT_EQ(b.log.restarts, 1);
    // RESTART is still the instruction, so leaving Run-Test/Idle and coming back signals again,
    // while the idle clocks above did not.
    b.jtag.ScanDr(0, 1, true);  // through the bypass register and back into Run-Test/Idle
    EXPECT_EQ(b.log.restarts, 2);
    EXPECT_EQ(b.log.dclks, 0);
}

TEST(TapPins, ResetLineForcesTestLogicReset) {
    Bench b;
    b.jtag.ResetToIdle();
    b.SelectChain(1);
    b.jtag.ScanIr(kIntest, 4, false);
    // The chain and instruction were moved off their reset values first, so the checks below show
    // that the reset restores both without any TCK edge.
    b.tap.Reset();
    EXPECT_EQ(b.tap.State(), TapState::TestLogicReset);
    EXPECT_EQ(b.tap.Instruction(), kIdcode);
    EXPECT_EQ(b.tap.SelectedChain(), 3u);
}

}  // namespace
