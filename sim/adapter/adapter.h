// The JTAG adapter on the parallel port: three port registers in front of
// the target's TAP pins.
//
// Slow mode: data bit 0 drives TCK, bit 1 TMS, bit 6 TDI; status bit 7 shows
// TDO inverted. Fast mode (entered by code 7 on the control register, left
// by code 15): the adapter's own logic collects bytes, keeps a length for
// instruction and data scans and an end state, and runs whole scans on the
// TAP by itself; status bit 7 then reads 1 when that logic is ready.
//
// The control register carries a 4-bit command code. The logic acts on a
// change of the code, so a code repeated without another one between does
// nothing. Codes are taken in either mode; scans run only in fast mode,
// since in slow mode the data register owns the TAP pins.
//
// Status bits 6 (ACK) and 5 (PE) are the two cable sense lines, low when the
// cable's target side is present.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/jtag/tap.h"

namespace sim {

enum class PortReg : std::uint8_t { Data = 0, Status = 1, Control = 2 };

// Adapter command codes on the control register.
enum class AdapterCode : std::uint8_t {
    ResetLogic = 0,
    EvenByte = 1,
    ScanIr = 2,
    ModeReg = 5,
    FastMode = 7,
    ScanDr = 8,
    Length = 9,
    OddByte = 10,
    Neutral = 11,
    Config = 12,
    SlowMode = 15,
};

enum class AdapterFault : std::uint8_t {
    None,
    NeverReady,       // fast mode status bit 7 never set
    ReadyAfterReads,  // after each scan start (and fast-mode entry) the next N status reads show busy
    TdoStuckLow,      // the TDO line reads 0 whatever the TAP drives
    TdoStuckHigh,     // the TDO line reads 1 whatever the TAP drives
    NoAdapter,        // nothing on the port: data does not read back, status floats
};

struct SenseLines {
    bool ack_present = true;        // status bit 6 low
    bool paper_end_present = true;  // status bit 5 low
    // Both lines go high (cable pulled) after this many port accesses; 0 = never.
    std::uint64_t unplug_after_accesses = 0;
};

struct AdapterConfig {
    AdapterFault fault = AdapterFault::None;
    unsigned ready_after_reads = 0;  // for ReadyAfterReads
    SenseLines sense;
};

inline constexpr std::uint8_t kDataTck = 0x01;
inline constexpr std::uint8_t kDataTms = 0x02;
inline constexpr std::uint8_t kDataTdi = 0x40;
inline constexpr std::uint8_t kStatusTdoInverted = 0x80;  // slow mode
inline constexpr std::uint8_t kStatusReady = 0x80;        // fast mode
inline constexpr std::uint8_t kStatusAck = 0x40;
inline constexpr std::uint8_t kStatusPaperEnd = 0x20;
// SELECT and nERROR high, the three unused low bits pulled up.
inline constexpr std::uint8_t kStatusIdleLines = 0x1F;
inline constexpr std::uint8_t kStatusFloating = 0xFF;
inline constexpr std::uint8_t kAdapterCodeBits = 0x0F;  // the command code on the control register
inline constexpr unsigned kAdapterMaxScanBits = 127;
// A started scan keeps the logic busy for this many port accesses per
// started byte of the scan: the time its shift clock needs.
inline constexpr unsigned kScanBusyAccessesPerByte = 1;

class Adapter {
public:
    Adapter(JtagPins& tap, const AdapterConfig& config);

    // Inline: every port access of a bit-banged scan comes through them.
    void Write(PortReg reg, std::uint8_t value);
    std::uint8_t Read(PortReg reg);

    bool FastMode() const { return fast_; }
    std::uint8_t Configuration() const { return config_value_; }
    bool ConfigurationWritten() const { return config_written_; }
    unsigned IrLength() const { return ir_length_; }
    unsigned DrLength() const { return dr_length_; }
    std::uint8_t ModeRegister() const { return mode_; }
    std::uint8_t SecondModeRegister() const { return mode2_; }
    bool EndInIdle() const { return (mode_ & 1) != 0; }
    std::uint64_t ScansRun() const { return scans_run_; }
    std::uint64_t Accesses() const { return accesses_; }
    bool Unplugged() const;
    // Bits the TAP put out during the last fast scan, bit 0 first.
    const std::vector<bool>& LastScanTdo() const { return last_tdo_; }

private:
    void Command(AdapterCode code);
    void ResetLogic();
    void RunScan(bool instruction);
    void Clock(bool tms, bool tdi);  // one TCK period as the adapter's logic drives it
    bool Ready();
    std::uint8_t StatusValue();

    JtagPins& tap_;  // the TAP, or the chain it sits in
    AdapterConfig config_;
    // What the configuration fixes for every status read, worked out once:
    // the sense-line bits with the cable plugged in, the access count at
    // which it is pulled (never reached when it stays in), and how a stuck
    // TDO line overrides the inverted TDO bit.
    std::uint8_t plugged_status_;
    std::uint64_t unplug_at_;
    std::uint8_t tdo_bit_keep_;
    std::uint8_t tdo_bit_force_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
    bool fast_ = false;
    std::uint8_t config_value_ = 0;
    bool config_written_ = false;
    unsigned ir_length_ = 0;
    unsigned dr_length_ = 0;
    std::uint8_t mode_ = 0;
    std::uint8_t mode2_ = 0;
    std::array<std::uint8_t, (kAdapterMaxScanBits + 7) / 8> bytes_{};
    unsigned even_bytes_ = 0;       // bytes taken with code 1 since the last scan
    unsigned odd_bytes_ = 0;        // bytes taken with code 10 since the last scan
    std::uint64_t busy_until_ = 0;  // access count at which a running scan ends
    unsigned busy_reads_left_ = 0;  // ReadyAfterReads fault
    std::uint64_t accesses_ = 0;
    std::uint64_t scans_run_ = 0;
    std::vector<bool> last_tdo_;
};

inline void Adapter::Write(PortReg reg, std::uint8_t value) {
    ++accesses_;
    if (config_.fault == AdapterFault::NoAdapter) return;
    switch (reg) {
        case PortReg::Data:
            data_ = value;
            if (!fast_) {
                tap_.SetPins((value & kDataTck) != 0, (value & kDataTms) != 0, (value & kDataTdi) != 0);
            }
            break;
        case PortReg::Control: {
            const std::uint8_t previous = control_;
            control_ = value;
            if ((value & kAdapterCodeBits) != (previous & kAdapterCodeBits)) {
                Command(static_cast<AdapterCode>(value & kAdapterCodeBits));
            }
            break;
        }
        case PortReg::Status: break;  // input-only register
    }
}

inline std::uint8_t Adapter::Read(PortReg reg) {
    ++accesses_;
    if (config_.fault == AdapterFault::NoAdapter) return kStatusFloating;
    switch (reg) {
        case PortReg::Data: return data_;
        case PortReg::Control: return control_;
        case PortReg::Status: return StatusValue();
    }
    return kStatusFloating;
}

}  // namespace sim
