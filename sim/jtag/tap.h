// The ARM7TDMI's JTAG test access port: the TAP controller, the 4-bit
// instruction register, the bypass and identification registers, the
// SCAN_N chain-select register, and the data path to the selected scan chain.
//
// Pin timing is that of IEEE 1149.1: TMS and TDI are sampled and the state
// advances on the rising TCK edge (Capture and Shift act there); Update and
// the change of TDO happen on the falling edge. A bit-banger therefore reads
// TDO while TCK is low, before the rising edge that shifts the next bit.
//
// What lies behind scan chains 1 and 2 (the core's data bus and the
// EmbeddedICE logic) is a TapClient; the TAP also tells it about the clocks
// that the core sees in debug state (DCLK) and about RESTART.
#pragma once

#include <cstdint>

#include "sim/jtag/tap_state.h"

namespace sim {

// ARM7TDMI instruction register codes.
enum class TapInstruction : std::uint8_t {
    Extest = 0x0,
    ScanN = 0x2,
    SamplePreload = 0x3,
    Restart = 0x4,
    Clamp = 0x5,
    Highz = 0x7,
    Clampz = 0x9,
    Intest = 0xC,
    Idcode = 0xE,
    Bypass = 0xF,
};

inline constexpr unsigned kIrLength = 4;
inline constexpr std::uint32_t kIrCapture = 0x1;  // Capture-IR loads 0b0001
inline constexpr std::uint32_t kArm7tdmiIdcode = 0x3F0F0F0F;
inline constexpr unsigned kScanNLength = 4;
inline constexpr std::uint32_t kScanNCapture = 0x8;  // Capture-DR through SCAN_N loads 0b1000
inline constexpr unsigned kChainAfterReset = 3;      // external boundary scan

inline constexpr unsigned kDebugChain = 1;  // core data bus + BREAKPT
inline constexpr unsigned kDebugChainLength = 33;
inline constexpr unsigned kIceChain = 2;  // EmbeddedICE registers
inline constexpr unsigned kIceChainLength = 38;

// The logic behind scan chains 1 and 2. Chain contents are passed in wire
// order: bit 0 is the bit nearest TDO (the first to leave on a shift).
class TapClient {
public:
    virtual ~TapClient() = default;
    // Capture-DR of chain 1 or 2 (with INTEST or EXTEST in the IR).
    virtual std::uint64_t CaptureChain(unsigned chain) = 0;
    // Update-DR of chain 1 or 2 (with INTEST or EXTEST in the IR).
    virtual void UpdateChain(unsigned chain, std::uint64_t bits) = 0;
    // A rising TCK edge that found the TAP already in Run-Test/Idle. dclk is
    // true when that edge clocks the core in debug state (INTEST in the IR
    // and chain 1 selected).
    virtual void IdleClock(bool dclk) = 0;
    // Run-Test/Idle was entered with RESTART in the IR.
    virtual void RestartEntered() = 0;
};

// What drives a TAP's pins sees: one TAP, or a chain of them (jtag_chain.h).
class JtagPins {
public:
    virtual void SetPins(bool tck, bool tms, bool tdi) = 0;
    virtual bool Tdo() const = 0;
    // nTRST: every TAP behind the pins to Test-Logic-Reset.
    virtual void Reset() = 0;

protected:
    ~JtagPins() = default;
};

class Tap final : public JtagPins {
public:
    explicit Tap(TapClient& client);

    // Drives the three inputs; acts on the TCK edge the change makes. Inline:
    // every bit-banged port write reaches it.
    void SetPins(bool tck, bool tms, bool tdi) override {
        if (tck == tck_) return;
        tck_ = tck;
        if (tck) {
            RisingEdge(tms, tdi);
        } else {
            FallingEdge();
        }
    }
    bool Tdo() const override { return tdo_; }

    // nTRST: asynchronous reset to Test-Logic-Reset.
    void Reset() override;

    TapState State() const { return state_; }
    std::uint8_t Instruction() const { return ir_; }
    unsigned SelectedChain() const { return chain_; }
    std::uint64_t RisingEdges() const { return rising_edges_; }

private:
    void RisingEdge(bool tms, bool tdi);
    void FallingEdge();
    void CaptureDr();
    void UpdateDr();
    bool ChainPathActive() const;  // the IR puts the selected scan chain between the pins
    unsigned DrLength() const;

    TapClient& client_;
    TapState state_ = TapState::TestLogicReset;
    std::uint8_t ir_ = static_cast<std::uint8_t>(TapInstruction::Idcode);
    unsigned chain_ = kChainAfterReset;
    std::uint64_t shift_ = 0;  // the register between TDI and TDO, bit 0 at TDO
    unsigned shift_length_ = 1;
    bool tck_ = false;
    bool tdo_ = false;
    std::uint64_t rising_edges_ = 0;
};

}  // namespace sim
