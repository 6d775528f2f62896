#include "sim/adapter/adapter.h"

namespace sim {
namespace {

constexpr std::uint8_t kLengthIsDr = 0x80;  // code 9: bit 7 selects the data-scan length
constexpr std::uint8_t kLengthBits = 0x7F;
constexpr std::uint8_t kModeRegSelect = 0x80;      // code 5: bit 7 set on every mode write
constexpr std::uint8_t kModeRegSecondForm = 0x40;  // code 5: bit 6 picks the second register
constexpr std::uint8_t kModeBits = 0x3F;

constexpr std::uint64_t kNeverUnplugged = ~std::uint64_t{0};

std::uint8_t PluggedStatus(const SenseLines& sense) {
    std::uint8_t st = kStatusIdleLines;
    if (!sense.ack_present) st |= kStatusAck;
    if (!sense.paper_end_present) st |= kStatusPaperEnd;
    return st;
}

}  // namespace

Adapter::Adapter(JtagPins& tap, const AdapterConfig& config)
    : tap_(tap),
      config_(config),
      plugged_status_(PluggedStatus(config.sense)),
      unplug_at_(config.sense.unplug_after_accesses != 0 ? config.sense.unplug_after_accesses : kNeverUnplugged),
      tdo_bit_keep_(config.fault == AdapterFault::TdoStuckHigh ? 0 : kStatusTdoInverted),
      tdo_bit_force_(config.fault == AdapterFault::TdoStuckLow ? kStatusTdoInverted : 0) {}

bool Adapter::Unplugged() const { return accesses_ >= unplug_at_; }

std::uint8_t Adapter::StatusValue() {
    std::uint8_t st = plugged_status_;
    if (Unplugged()) st |= kStatusAck | kStatusPaperEnd;
    if (fast_) {
        if (Ready()) st |= kStatusReady;
        return st;
    }
    // The TDO line, inverted, unless a fault holds it.
    const std::uint8_t tdo_low = tap_.Tdo() ? 0 : kStatusTdoInverted;
    return st | (tdo_low & tdo_bit_keep_) | tdo_bit_force_;
}

bool Adapter::Ready() {
    if (config_.fault == AdapterFault::NeverReady) return false;
    if (busy_reads_left_ > 0) {
        --busy_reads_left_;
        return false;
    }
    return accesses_ >= busy_until_;
}

void Adapter::ResetLogic() {
    fast_ = false;
    ir_length_ = 0;
    dr_length_ = 0;
    mode_ = 0;
    mode2_ = 0;
    bytes_.fill(0);
    even_bytes_ = 0;
    odd_bytes_ = 0;
    busy_until_ = 0;
    busy_reads_left_ = 0;
}

void Adapter::Command(AdapterCode code) {
    switch (code) {
        case AdapterCode::ResetLogic: ResetLogic(); break;
        case AdapterCode::EvenByte:
            if (2 * even_bytes_ < bytes_.size()) bytes_[2 * even_bytes_++] = data_;
            break;
        case AdapterCode::OddByte:
            if (2 * odd_bytes_ + 1 < bytes_.size()) bytes_[2 * odd_bytes_++ + 1] = data_;
            break;
        case AdapterCode::ScanIr:
            if (fast_) RunScan(true);
            break;
        case AdapterCode::ScanDr:
            if (fast_) RunScan(false);
            break;
        case AdapterCode::ModeReg:
            if (data_ & kModeRegSelect) {
                if (data_ & kModeRegSecondForm) {
                    mode2_ = data_ & 1;
                } else {
                    mode_ = data_ & kModeBits;
                }
            }
            break;
        case AdapterCode::Length:
            if (data_ & kLengthIsDr) {
                dr_length_ = data_ & kLengthBits;
            } else {
                ir_length_ = data_ & kLengthBits;
            }
            break;
        case AdapterCode::FastMode:
            fast_ = true;
            if (config_.fault == AdapterFault::ReadyAfterReads) busy_reads_left_ = config_.ready_after_reads;
            break;
        case AdapterCode::SlowMode: fast_ = false; break;
        case AdapterCode::Config:
            config_value_ = data_;
            config_written_ = true;
            break;
        case AdapterCode::Neutral:
        default: break;
    }
}

void Adapter::Clock(bool tms, bool tdi) {
    tap_.SetPins(false, tms, tdi);
    last_tdo_.push_back(tap_.Tdo());
    tap_.SetPins(true, tms, tdi);
}

// The same TAP path as a bit-banged scan: from Run-Test/Idle or Update-xR
// through Select, Capture and Shift, the last bit into Exit1, then Update,
// then Run-Test/Idle when the end state asks for it. TCK ends low.
void Adapter::RunScan(bool instruction) {
    const unsigned length = instruction ? ir_length_ : dr_length_;
    last_tdo_.clear();
    Clock(true, false);                   // Select-DR-Scan
    if (instruction) Clock(true, false);  // Select-IR-Scan
    Clock(false, false);                  // Capture
    Clock(length == 0, false);            // Shift, or straight to Exit1 with nothing to shift
    for (unsigned i = 0; i < length; ++i) {
        const bool tdi = ((bytes_[i / 8] >> (i % 8)) & 1) != 0;
        Clock(i + 1 == length, tdi);  // the last bit moves to Exit1
    }
    Clock(true, false);  // Update
    if (EndInIdle()) Clock(false, false);
    tap_.SetPins(false, false, false);
    ++scans_run_;
    even_bytes_ = 0;
    odd_bytes_ = 0;
    busy_until_ = accesses_ + kScanBusyAccessesPerByte * ((length + 7) / 8);
    if (config_.fault == AdapterFault::ReadyAfterReads) busy_reads_left_ = config_.ready_after_reads;
}

}  // namespace sim
