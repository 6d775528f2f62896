// A plain IEEE 1149.1 device beside the ARM7TDMI on the board's chain (a
// CPLD, an FPGA, a DSP as the debugger sees it): an instruction register
// of a given length that captures 0...01, an IDCODE register selected by
// Test-Logic-Reset and by the IDCODE instruction (1), and the bypass
// register for every other instruction (all ones among them). TMS and TDI
// are taken on the rising TCK edge, TDO changes on the falling edge.
#pragma once

#include <cstdint>

#include "sim/jtag/tap.h"
#include "sim/jtag/tap_state.h"

namespace sim {

inline constexpr std::uint32_t kSimpleTapIdcodeInstruction = 1;

class SimpleTap final : public JtagPins {
public:
    SimpleTap(unsigned ir_length, std::uint32_t idcode);
    void SetPins(bool tck, bool tms, bool tdi) override;
    bool Tdo() const override { return tdo_; }
    void Reset() override;

    TapState State() const { return state_; }
    std::uint32_t Instruction() const { return ir_; }

private:
    unsigned ir_length_;
    std::uint32_t idcode_;
    TapState state_ = TapState::TestLogicReset;
    std::uint32_t ir_ = kSimpleTapIdcodeInstruction;
    std::uint64_t shift_ = 0;  // bit 0 at TDO
    unsigned shift_length_ = 1;
    bool tck_ = false;
    bool tdo_ = false;
};

}  // namespace sim
