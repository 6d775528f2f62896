// A test's own driver of the adapter's three port registers: bit-banged
// clocks in slow mode, command codes and byte transfers in fast mode. Port
// is anything with Write(PortReg, byte) and Read(PortReg).
#pragma once

#include <cstdint>

#include "sim/adapter/adapter.h"

namespace simtest {

inline constexpr std::uint8_t kTck = 0x01, kTms = 0x02, kTdi = 0x40;
inline constexpr std::uint8_t kCodeEven = 1, kCodeScanIr = 2, kCodeMode = 5, kCodeFast = 7, kCodeScanDr = 8,
                              kCodeLength = 9, kCodeOdd = 10, kCodeNeutral = 11, kCodeConfig = 12, kCodeSlow = 15;

template <class Port>
class PortDriver {
public:
    explicit PortDriver(Port& port) : port_(port) {}

    // ---- slow mode: the pins on the data register ----
    bool Clock(bool tms, bool tdi) {
        const std::uint8_t v = (tms ? kTms : 0) | (tdi ? kTdi : 0);
        port_.Write(sim::PortReg::Data, v);
        const bool tdo = (port_.Read(sim::PortReg::Status) & 0x80) == 0;  // inverted
        port_.Write(sim::PortReg::Data, v | kTck);
        return tdo;
    }
    void ResetToIdle() {
        for (int i = 0; i < 5; ++i) Clock(true, false);
        Clock(false, false);
        port_.Write(sim::PortReg::Data, 0);
    }
    std::uint64_t SlowScan(bool ir, std::uint64_t value, unsigned bits, bool to_idle) {
        Clock(true, false);
        if (ir) Clock(true, false);
        Clock(false, false);
        Clock(false, false);
        std::uint64_t out = 0;
        for (unsigned i = 0; i < bits; ++i) {
            if (Clock(i + 1 == bits, (value >> i) & 1)) out |= std::uint64_t{1} << i;
        }
        Clock(true, false);
        if (to_idle) Clock(false, false);
        port_.Write(sim::PortReg::Data, 0);
        return out;
    }

    // ---- fast mode: codes on the control register ----
    // A repeated code is separated by the neutral code: the adapter acts on
    // a change.
    void Code(std::uint8_t code) {
        if (code == last_code_) port_.Write(sim::PortReg::Control, kCodeNeutral);
        port_.Write(sim::PortReg::Control, code);
        last_code_ = code;
    }
    void DataCode(std::uint8_t data, std::uint8_t code) {
        port_.Write(sim::PortReg::Data, data);
        Code(code);
    }
    bool WaitReady(int reads = 10) {
        for (int i = 0; i < reads; ++i) {
            if (port_.Read(sim::PortReg::Status) & 0x80) return true;
        }
        return false;
    }
    // Sets end state and length, sends the bytes and starts the scan;
    // false when the adapter did not become ready.
    bool FastScan(bool ir, std::uint64_t value, unsigned bits, bool to_idle) {
        DataCode(0x80 | (to_idle ? 1 : 0), kCodeMode);
        DataCode(static_cast<std::uint8_t>(bits | (ir ? 0 : 0x80)), kCodeLength);
        for (unsigned i = 0; i * 8 < bits; ++i) {
            DataCode(static_cast<std::uint8_t>(value >> (8 * i)), i % 2 == 0 ? kCodeEven : kCodeOdd);
        }
        if (!WaitReady()) return false;
        Code(ir ? kCodeScanIr : kCodeScanDr);
        return true;
    }

private:
    Port& port_;
    int last_code_ = -1;
};

}  // namespace simtest
