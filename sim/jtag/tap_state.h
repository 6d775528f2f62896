// The sixteen states of the IEEE 1149.1 TAP controller and its transition
// table. The state advances on every rising TCK edge according to TMS.
#pragma once

#include <cstdint>

namespace sim {

enum class TapState : std::uint8_t {
    TestLogicReset,
    RunTestIdle,
    SelectDrScan,
    CaptureDr,
    ShiftDr,
    Exit1Dr,
    PauseDr,
    Exit2Dr,
    UpdateDr,
    SelectIrScan,
    CaptureIr,
    ShiftIr,
    Exit1Ir,
    PauseIr,
    Exit2Ir,
    UpdateIr,
};

inline constexpr int kTapStateCount = 16;

// The state the controller moves to on a rising TCK edge with this TMS.
TapState NextTapState(TapState state, bool tms);

// Name as the standard writes it ("Shift-DR"), for test messages.
const char* TapStateName(TapState state);

}  // namespace sim
