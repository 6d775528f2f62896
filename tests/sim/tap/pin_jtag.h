// A test's own bit-banger on the TAP pins: TMS/TDI set with TCK low, TDO
// read while TCK is low, then the rising edge. Scans start from
// Run-Test/Idle or Update-xR and end with TCK low, so that Update acts.
#pragma once

#include <cstdint>

namespace simtest {

template <class Pins>
class PinJtag {
public:
    explicit PinJtag(Pins& pins) : pins_(pins) {}

    // One TCK period; returns TDO as it was before the rising edge.
    bool Clock(bool tms, bool tdi = false) {
        pins_.SetPins(false, tms, tdi);
        const bool tdo = pins_.Tdo();
        pins_.SetPins(true, tms, tdi);
        return tdo;
    }
    void EndLow() { pins_.SetPins(false, false, false); }

    // Test-Logic-Reset from anywhere, then Run-Test/Idle.
    void ResetToIdle() {
        for (int i = 0; i < 5; ++i) Clock(true);
        Clock(false);
        EndLow();
    }
    // n TCK periods in Run-Test/Idle (from Run-Test/Idle).
    void Idle(int n) {
        for (int i = 0; i < n; ++i) Clock(false);
        EndLow();
    }

    // Returns the bits shifted out, bit 0 first. to_idle ends in
    // Run-Test/Idle, otherwise in Update-IR.
    std::uint64_t ScanIr(std::uint64_t value, unsigned bits, bool to_idle = true) {
        Clock(true);
        Clock(true);
        Clock(false);
        Clock(false);
        return ShiftAndUpdate(value, bits, to_idle);
    }
    std::uint64_t ScanDr(std::uint64_t value, unsigned bits, bool to_idle = true) {
        Clock(true);
        Clock(false);
        Clock(false);
        return ShiftAndUpdate(value, bits, to_idle);
    }

private:
    std::uint64_t ShiftAndUpdate(std::uint64_t value, unsigned bits, bool to_idle) {
        std::uint64_t out = 0;
        for (unsigned i = 0; i < bits; ++i) {
            if (Clock(i + 1 == bits, (value >> i) & 1)) out |= std::uint64_t{1} << i;
        }
        Clock(true);  // Update
        if (to_idle) Clock(false);
        EndLow();
        return out;
    }

    Pins& pins_;
};

}  // namespace simtest
