// Turns the TMS/TDI bits of recorded TCK edges back into the scans a TAP
// saw: which register was shifted, the bits that went in, and how many
// clocks the TAP spent in Run-Test/Idle after the scan.
#pragma once

#include <vector>

#include "platform/record/record_port.h"

namespace tap_trace {

enum class State {
    Reset, Idle, SelectDr, CaptureDr, ShiftDr, Exit1Dr, PauseDr, Exit2Dr, UpdateDr,
    SelectIr, CaptureIr, ShiftIr, Exit1Ir, PauseIr, Exit2Ir, UpdateIr,
};

inline State Next(State s, int tms)
{
    switch (s) {
    case State::Reset: return tms ? State::Reset : State::Idle;
    case State::Idle: return tms ? State::SelectDr : State::Idle;
    case State::SelectDr: return tms ? State::SelectIr : State::CaptureDr;
    case State::CaptureDr: return tms ? State::Exit1Dr : State::ShiftDr;
    case State::ShiftDr: return tms ? State::Exit1Dr : State::ShiftDr;
    case State::Exit1Dr: return tms ? State::UpdateDr : State::PauseDr;
    case State::PauseDr: return tms ? State::Exit2Dr : State::PauseDr;
    case State::Exit2Dr: return tms ? State::UpdateDr : State::ShiftDr;
    case State::UpdateDr: return tms ? State::SelectDr : State::Idle;
    case State::SelectIr: return tms ? State::Reset : State::CaptureIr;
    case State::CaptureIr: return tms ? State::Exit1Ir : State::ShiftIr;
    case State::ShiftIr: return tms ? State::Exit1Ir : State::ShiftIr;
    case State::Exit1Ir: return tms ? State::UpdateIr : State::PauseIr;
    case State::PauseIr: return tms ? State::Exit2Ir : State::PauseIr;
    case State::Exit2Ir: return tms ? State::UpdateIr : State::ShiftIr;
    case State::UpdateIr: return tms ? State::SelectDr : State::Idle;
    }
    return State::Reset;
}

struct Scan {
    bool ir = false;
    std::vector<int> bits;  // TDI, in wire order
    int idleClocks = 0;     // rising edges that entered or stayed in Run-Test/Idle afterwards
    bool operator==(const Scan&) const = default;
};

// Decodes edges starting from `start`. Resets seen along the way are not
// reported as scans.
inline std::vector<Scan> Scans(const std::vector<record::TapEdge>& edges, State start)
{
    std::vector<Scan> scans;
    State s = start;
    Scan* cur = nullptr;
    for (const auto& e : edges) {
        // Bits are shifted on the edge that leaves or stays in a Shift state.
        if (s == State::ShiftDr || s == State::ShiftIr)
            cur->bits.push_back(e.tdi);
        const State n = Next(s, e.tms);
        if (n == State::CaptureDr || n == State::CaptureIr) {
            scans.push_back(Scan{n == State::CaptureIr, {}, 0});
            cur = &scans.back();
        }
        if (n == State::Idle && cur)
            ++cur->idleClocks;
        s = n;
    }
    return scans;
}

inline std::vector<int> Bits(unsigned long long value, int count)
{
    std::vector<int> bits;
    for (int i = 0; i < count; ++i)
        bits.push_back(static_cast<int>((value >> i) & 1));
    return bits;
}

}  // namespace tap_trace
