#include "sim/jtag/simple_tap.h"

namespace sim {
namespace {
constexpr std::uint32_t kIrCaptureBits = 0x1;  // IEEE 1149.1: the two low bits capture 01
constexpr unsigned kIdcodeLength = 32;
}  // namespace

SimpleTap::SimpleTap(unsigned ir_length, std::uint32_t idcode) : ir_length_(ir_length), idcode_(idcode) {}

void SimpleTap::Reset() {
    state_ = TapState::TestLogicReset;
    ir_ = kSimpleTapIdcodeInstruction;
}

void SimpleTap::SetPins(bool tck, bool tms, bool tdi) {
    if (tck == tck_) return;
    tck_ = tck;
    if (!tck) {  // falling edge: TDO, and the updates
        if (state_ == TapState::ShiftDr || state_ == TapState::ShiftIr) tdo_ = (shift_ & 1) != 0;
        if (state_ == TapState::UpdateIr)
            ir_ = static_cast<std::uint32_t>(shift_ & ((std::uint64_t{1} << ir_length_) - 1));
        return;
    }
    switch (state_) {
        case TapState::CaptureIr:
            shift_length_ = ir_length_;
            shift_ = kIrCaptureBits;
            break;
        case TapState::CaptureDr:
            if (ir_ == kSimpleTapIdcodeInstruction) {
                shift_length_ = kIdcodeLength;
                shift_ = idcode_;
            } else {
                shift_length_ = 1;  // bypass: captures 0
                shift_ = 0;
            }
            break;
        case TapState::ShiftDr:
        case TapState::ShiftIr: shift_ = (shift_ >> 1) | (std::uint64_t{tdi} << (shift_length_ - 1)); break;
        default: break;
    }
    state_ = NextTapState(state_, tms);
    if (state_ == TapState::TestLogicReset) ir_ = kSimpleTapIdcodeInstruction;
}

}  // namespace sim
