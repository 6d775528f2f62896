// Expected port accesses of the engine's exact-sequence tests, written as
// the adapter's protocol and the TAP moves describe them, together with the
// status answers the recording port is to give, in order.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_fixture.h"

namespace engineunit {

inline constexpr std::uint8_t kAdapterReady = 0x80;  // fast mode: the adapter's ready bit

class PortScript {
public:
    std::vector<record::Access> accesses;
    std::vector<std::uint8_t> statusAnswers;

    void Code(std::uint8_t code) { accesses.push_back(cabletest::W(cabletest::kControl, code)); }
    void Data(std::uint8_t value) { accesses.push_back(cabletest::W(kData, value)); }
    void Register(std::uint8_t dataByte, std::uint8_t code) {
        Data(dataByte);
        Code(code);
    }
    void Read(std::uint8_t answer) {
        accesses.push_back(cabletest::R(kStatus, answer));
        statusAnswers.push_back(answer);
    }
    // One bit-banged TCK cycle: TCK low, the TDO sample (a status read,
    // made only when `keep`), the rising edge, and TCK low again when it
    // ends low.
    void Clock(int tdi, int tms, bool endLow, bool keep, int tdo = 0) {
        const std::uint8_t v = static_cast<std::uint8_t>((tdi ? 0x40 : 0) | (tms ? 0x02 : 0));
        Data(v);
        if (keep) Read(cabletest::TdoStatus(tdo));
        Data(v | 0x01);
        if (endLow) Data(v);
    }
    // Scan chain 1 wire order: BREAKPT first, then data bit 31 down to bit 0.
    static std::uint64_t Chain1Wire(std::uint32_t word, int breakpt) {
        std::uint64_t wire = breakpt ? 1 : 0;
        for (int i = 0; i < 32; ++i)
            if ((word >> i) & 1) wire |= std::uint64_t{1} << (32 - i);
        return wire;
    }
};

}  // namespace engineunit
