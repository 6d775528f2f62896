/*
 * Steps a JTAG TAP controller one TCK edge at a time and passes scan chain data to and from its
 * client. A rising edge does the capture or shift work of the state it leaves and then moves on;
 * the falling edge after it drives TDO or performs the update of the state just entered.
 * Instruction and data scans share one shift register, whose length is set at capture, so the
 * edges must alternate.
 */
#include "sim/jtag/tap.h"

namespace sim {
namespace {

// Shifting a 64-bit value by 64 is undefined, so that width gets its own case.
constexpr std::uint64_t LowBits(unsigned n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Scan chains 0 and 3 (macrocell test, external boundary scan) are not
// modelled: they appear as a single cell that captures 0.
constexpr unsigned kUnmodelledChainLength = 1;

}  // namespace

Tap::Tap(TapClient& client) : client_(client) {}

// Leaves the TDO level and the rising edge count as they were.
void Tap::Reset() {
    state_ = TapState::TestLogicReset;
    ir_ = static_cast<std::uint8_t>(TapInstruction::Idcode);
    chain_ = kChainAfterReset;
    shift_ = 0;
    shift_length_ = 1;
}

bool Tap::ChainPathActive() const {
    const auto ir = static_cast<TapInstruction>(ir_);
    return ir == TapInstruction::Intest || ir == TapInstruction::Extest || ir == TapInstruction::SamplePreload;
}

unsigned Tap::DrLength() const {
    switch (static_cast<TapInstruction>(ir_)) {
        case TapInstruction::Idcode: return 32;
        case TapInstruction::ScanN: return kScanNLength;
        default: break;
    }
    if (!ChainPathActive()) return 1;  // BYPASS and every code that selects it
    if (chain_ == kDebugChain) return kDebugChainLength;
    if (chain_ == kIceChain) return kIceChainLength;
    return kUnmodelledChainLength;
}

void Tap::CaptureDr() {
    // Fixes the length for the whole scan: shifting places TDI by it and UpdateDr masks with it.
    shift_length_ = DrLength();
    switch (static_cast<TapInstruction>(ir_)) {
        case TapInstruction::Idcode: shift_ = kArm7tdmiIdcode; return;
        case TapInstruction::ScanN: shift_ = kScanNCapture; return;
        default: break;
    }
    if (ChainPathActive() && (chain_ == kDebugChain || chain_ == kIceChain)) {
        shift_ = client_.CaptureChain(chain_) & LowBits(shift_length_);
    } else {
        shift_ = 0;  // bypass cell
    }
}

void Tap::UpdateDr() {
    const auto ir = static_cast<TapInstruction>(ir_);
    if (ir == TapInstruction::ScanN) {
        // Any chain number is accepted here; one without a model then scans as a single cell and
        // never reaches the client.
        chain_ = static_cast<unsigned>(shift_ & LowBits(kScanNLength));
        return;
    }
    // SAMPLE/PRELOAD loads the chain's update latches without driving them
    // into the core; only INTEST and EXTEST make an update take effect.
    if ((ir == TapInstruction::Intest || ir == TapInstruction::Extest) &&
        (chain_ == kDebugChain || chain_ == kIceChain)) {
        client_.UpdateChain(chain_, shift_ & LowBits(shift_length_));
    }
}

void Tap::RisingEdge(bool tms, bool tdi) {
    ++rising_edges_;
    const TapState before = state_;
    switch (before) {
        case TapState::RunTestIdle: {
            // Tells the client whether this idle clock comes with INTEST on the debug chain. The
            // clock that leaves Run-Test/Idle counts too, since the state before the edge decides.
            const bool dclk = ir_ == static_cast<std::uint8_t>(TapInstruction::Intest) && chain_ == kDebugChain;
            client_.IdleClock(dclk);
            break;
        }
        case TapState::CaptureDr: CaptureDr(); break;
        case TapState::CaptureIr:
            shift_length_ = kIrLength;
            shift_ = kIrCapture;
            break;
        case TapState::ShiftDr:
        // Bits leave from bit 0 and TDI enters at the top of the current length: bit 31 for
        // IDCODE, bit 0 for bypass, which therefore delays TDI by one clock.
        case TapState::ShiftIr: shift_ = (shift_ >> 1) | (std::uint64_t{tdi} << (shift_length_ - 1)); break;
        default: break;
    }
    state_ = NextTapState(before, tms);
    if (state_ == TapState::TestLogicReset) {
        // Test-Logic-Reset selects IDCODE, and the ARM7TDMI selects chain 3.
        ir_ = static_cast<std::uint8_t>(TapInstruction::Idcode);
        chain_ = kChainAfterReset;
    }
    // Fires on entry only, so staying in Run-Test/Idle does not restart the core again. The
    // instruction is already current, as it was loaded on the falling edge in Update-IR.
    if (state_ == TapState::RunTestIdle && before != TapState::RunTestIdle &&
        ir_ == static_cast<std::uint8_t>(TapInstruction::Restart)) {
        client_.RestartEntered();
    }
}

void Tap::FallingEdge() {
    switch (state_) {
        case TapState::ShiftDr:
        // Bit 0 goes out before the next rising edge shifts it away, so the first falling edge
        // after a capture shows the first captured bit.
        case TapState::ShiftIr: tdo_ = (shift_ & 1) != 0; break;
        case TapState::UpdateIr: ir_ = static_cast<std::uint8_t>(shift_ & LowBits(kIrLength)); break;
        case TapState::UpdateDr: UpdateDr(); break;
        default: break;
    }
}

}  // namespace sim
