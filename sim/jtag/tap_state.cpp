#include "sim/jtag/tap_state.h"

namespace sim {
namespace {

struct Transition {
    TapState on_tms0;
    TapState on_tms1;
    const char* name;
};

// Indexed by TapState; the controller diagram of IEEE 1149.1 as a table.
constexpr Transition kTransitions[kTapStateCount] = {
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

}  // namespace

TapState NextTapState(TapState state, bool tms) {
    const Transition& t = kTransitions[static_cast<int>(state) & 0xF];
    return tms ? t.on_tms1 : t.on_tms0;
}

const char* TapStateName(TapState state) { return kTransitions[static_cast<int>(state) & 0xF].name; }

}  // namespace sim
