// Shared set-up of the engine tests on the simulated target: a fresh board
// with one program loaded at address 0, LPT1 opened as the host's open
// command does it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "platform/platform.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/sim_helpers.h"
#include "tests/common/library_reset.h"
#include "tests/common/result_print.h"

namespace enginetest {

using simtest::Board;

class EngineTarget : public ::testing::Test {
protected:
    void TearDown() override { testsupport::ResetEngineAndCableForTest(false); }

    // A new board running `image` from address 0 (the core leaves reset as
    // soon as simulated time passes).
    template <std::size_t N>
    void Boot(const std::uint8_t (&image)[N], sim::TargetConfig config = {}) {
        testsupport::ResetEngineAndCableForTest();
        simtest::RecreateBoard(config);
        ASSERT_TRUE(Board().LoadBytes(0, std::vector<std::uint8_t>(image, image + N)));
    }

    static void Open() { ASSERT_EQ(engine::OpenSession(cable::kInterfaceLpt, 0, 0), engine::OpenResult::kOk); }

    static void OpenAndAttach() {
        Open();
        ASSERT_EQ(engine::TargetAttach(), engine::AttachResult::kOk);
    }

    // Lets the program run: simulated time passes while the host waits.
    static void Wait(int ms) { platform::SleepMs(ms); }

    // Lets the program run for a millisecond, then stops it.
    static void RunAndStop() {
        ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
        Wait(1);
        ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    }

    static std::uint32_t Snap(int index) { return engine::g_regSnapshot[index]; }
};

// The state an undisturbed copy of `image` reaches when its next
// instruction is at `stopAt`: a second board, never touched by the driver.
struct Reference {
    sim::Target board;

    Reference(const std::uint8_t* image, std::size_t size, std::uint32_t stopAt, std::uint64_t maxCycles) {
        board.LoadBytes(0, std::vector<std::uint8_t>(image, image + size));
        for (std::uint64_t run = 0; run < maxCycles && board.Core().Pc() != stopAt; ++run) board.RunSystemCycles(1);
    }
};

}  // namespace enginetest
