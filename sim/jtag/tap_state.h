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

struct TapTransition {
    TapState on_tms0;
    TapState on_tms1;
    const char* name;
};

// Indexed by TapState; the controller diagram of IEEE 1149.1 as a table.
inline constexpr TapTransition kTapTransitions[kTapStateCount] = {
    {TapState::RunTestIdle, TapState::TestLogicReset, "Test-Logic-Reset"},
    {TapState::RunTestIdle, TapState::SelectDrScan, "Run-Test/Idle"},
    {TapState::CaptureDr, TapState::SelectIrScan, "Select-DR-Scan"},
    {TapState::ShiftDr, TapState::Exit1Dr, "Capture-DR"},
    {TapState::ShiftDr, TapState::Exit1Dr, "Shift-DR"},
    {TapState::PauseDr, TapState::UpdateDr, "Exit1-DR"},
    {TapState::PauseDr, TapState::Exit2Dr, "Pause-DR"},
    {TapState::ShiftDr, TapState::UpdateDr, "Exit2-DR"},
    {TapState::RunTestIdle, TapState::SelectDrScan, "Update-DR"},
    {TapState::CaptureIr, TapState::TestLogicReset, "Select-IR-Scan"},
    {TapState::ShiftIr, TapState::Exit1Ir, "Capture-IR"},
    {TapState::ShiftIr, TapState::Exit1Ir, "Shift-IR"},
    {TapState::PauseIr, TapState::UpdateIr, "Exit1-IR"},
    {TapState::PauseIr, TapState::Exit2Ir, "Pause-IR"},
    {TapState::ShiftIr, TapState::UpdateIr, "Exit2-IR"},
    {TapState::RunTestIdle, TapState::SelectDrScan, "Update-IR"},
};

// The state the controller moves to on a rising TCK edge with this TMS
// (inline: every rising edge of a scan asks it).
inline TapState NextTapState(TapState state, bool tms) {
    const TapTransition& t = kTapTransitions[static_cast<int>(state) & 0xF];
    return tms ? t.on_tms1 : t.on_tms0;
}

// Name as the standard writes it ("Shift-DR"), for test messages.
const char* TapStateName(TapState state);

}  // namespace sim
