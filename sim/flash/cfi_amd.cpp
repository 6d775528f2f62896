// The AMD command set state machine of a CFI NOR part.
#include "sim/flash/cfi_amd.h"

#include <algorithm>
#include <limits>

namespace sim {
namespace {

// Unlock and command cycles look at A10..A0 and DQ7..DQ0 only.
constexpr std::uint32_t kCommandAddressMask = 0x7FF;
constexpr std::uint32_t kUnlock1 = 0x555;
constexpr std::uint32_t kUnlock2 = 0x2AA;
constexpr std::uint32_t kQueryAddress = 0x55;

enum Command : std::uint8_t {
    kReset = 0xF0,
    kFirstUnlock = 0xAA,
    kSecondUnlock = 0x55,
    kAutoselect = 0x90,
    kProgram = 0xA0,
    kEraseSetup = 0x80,
    kUnlockBypass = 0x20,
    kChipErase = 0x10,
    kSectorErase = 0x30,  // also erase resume
    kEraseSuspend = 0xB0,
    kQuery = 0x98,
    kBypassResetSecond = 0x00,
};

// Positions in a command sequence.
enum Cycle : unsigned {
    kNone = 0,
    kGotUnlock1,
    kGotUnlock2,
    kGotEraseSetup,
    kGotEraseUnlock1,
    kGotEraseUnlock2,
    kGotProgram,
    kGotBypassReset,
};

// Status bits.
constexpr std::uint16_t kDq7 = 0x80, kDq6 = 0x40, kDq5 = 0x20, kDq3 = 0x08, kDq2 = 0x04;

// Autoselect addresses (A7..A0).
constexpr std::uint32_t kManufacturerAddress = 0x00, kDeviceAddress = 0x01, kProtectAddress = 0x02;
constexpr std::uint32_t kAutoselectMask = 0xFF;
constexpr std::uint16_t kSectorUnprotected = 0x0000, kSectorProtected = 0x0001;
// The query table answers on A6..A0 (the data sheet asks A7 and up to be 0).
constexpr std::uint32_t kQueryMask = 0x7F;

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Scaled(std::uint64_t us, std::uint64_t cycles_per_us, std::uint32_t speedup) {
    return std::max<std::uint64_t>(1, us * cycles_per_us / std::max<std::uint32_t>(1, speedup));
}

}  // namespace

CfiAmdPart::Timing CfiAmdPart::TimingFor(const CfiPartFacts& facts, std::uint64_t cycles_per_us,
                                         std::uint32_t speedup) {
    Timing t;
    t.program = Scaled(facts.word_program_typ_us, cycles_per_us, speedup);
    t.program_limit = Scaled(facts.word_program_max_us, cycles_per_us, speedup);
    t.sector_erase = Scaled(facts.sector_erase_typ_us, cycles_per_us, speedup);
    t.chip_erase = Scaled(facts.chip_erase_typ_us, cycles_per_us, speedup);
    // The time-out is the part's own timer for more commands, not an
    // operation: it stays as the data sheet gives it.
    t.erase_window = Scaled(facts.erase_window_us, cycles_per_us, 1);
    t.protected_program = Scaled(facts.protected_program_us, cycles_per_us, speedup);
    t.protected_erase = Scaled(facts.protected_erase_us, cycles_per_us, speedup);
    return t;
}

CfiAmdPart::CfiAmdPart(const CfiPartFacts& facts, FlashStore& store, const std::uint64_t& now, const Timing& timing)
    : facts_(facts),
      store_(store),
      now_(now),
      timing_(timing),
      selected_(CfiSectorCount(facts), false),
      protected_(CfiSectorCount(facts), false) {}

void CfiAmdPart::SetProtected(std::uint32_t sector, bool on) {
    if (sector < protected_.size()) protected_[sector] = on;
}

std::uint32_t CfiAmdPart::SectorOf(std::uint32_t word) const {
    std::uint32_t index = 0, first = 0, size = 0;
    CfiSectorAt(facts_, (word * 2) % facts_.size_bytes, &index, &first, &size);
    return index;
}

bool CfiAmdPart::SectorSelected(std::uint32_t word) const { return selected_[SectorOf(word)]; }

std::uint64_t CfiAmdPart::SelectedSectors() const {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < selected_.size(); ++i) n += selected_[i] && !protected_[i];
    return n;
}

void CfiAmdPart::Sync() {
    if (op_ == Op::Program && now_ >= end_) {
        if (progFails_) {
            // The cells that could be cleared are; the part stops with DQ5
            // set and keeps showing status until it is reset.
            store_.SetHalf(progWord_ * 2, progFinal_);
            store_.Save();
            op_ = Op::ProgramFailed;
            return;
        }
        store_.SetHalf(progWord_ * 2, progFinal_);
        store_.Save();
        op_ = Op::None;
    }
    if (op_ == Op::EraseWindow && now_ >= end_) {
        // The time-out closed: the erase proper begins.
        op_ = Op::Erase;
        const std::uint64_t n = SelectedSectors();
        end_ += n == 0 ? timing_.protected_erase : n * timing_.sector_erase;
    }
    if (op_ == Op::Erase && now_ >= end_) FinishErase();
}

void CfiAmdPart::FinishErase() {
    std::uint32_t offset = 0, sector = 0;
    for (const CfiEraseRegion& r : facts_.regions) {
        for (std::uint32_t i = 0; i < r.sectors; ++i, ++sector, offset += r.sector_bytes) {
            if ((chipErase_ || selected_[sector]) && !protected_[sector]) store_.Erase(offset, r.sector_bytes);
        }
    }
    store_.Save();
    std::fill(selected_.begin(), selected_.end(), false);
    chipErase_ = false;
    op_ = Op::None;
}

std::uint64_t CfiAmdPart::NextEvent() const {
    return op_ == Op::Program || op_ == Op::EraseWindow || op_ == Op::Erase ? end_ : kNever;
}

bool CfiAmdPart::ReadsArray() const { return op_ == Op::None && !suspended_ && view_ == View::Array; }

CfiAmdPart::Mode CfiAmdPart::CurrentMode() {
    Sync();
    switch (op_) {
        case Op::Program: return Mode::Programming;
        case Op::ProgramFailed: return Mode::ProgramFailed;
        case Op::EraseWindow: return Mode::EraseWindow;
        case Op::Erase: return Mode::Erasing;
        case Op::None: break;
    }
    if (view_ == View::Autoselect) return Mode::Autoselect;
    if (view_ == View::Query) return Mode::Query;
    if (suspended_) return Mode::EraseSuspended;
    if (bypass_) return Mode::UnlockBypass;
    return Mode::ReadArray;
}

std::uint16_t CfiAmdPart::Status(std::uint32_t word) {
    dq6_ ^= kDq6;  // toggles on every status read
    const bool inSelected = chipErase_ || SectorSelected(word);
    if (op_ == Op::Program || op_ == Op::ProgramFailed) {
        // DQ2 does not toggle while programming.
        const std::uint16_t dq7 = static_cast<std::uint16_t>(~progData_ & kDq7);
        return static_cast<std::uint16_t>(dq7 | dq6_ | (op_ == Op::ProgramFailed ? kDq5 : 0) | dq2_);
    }
    if (inSelected) dq2_ ^= kDq2;
    const std::uint16_t dq3 = op_ == Op::Erase ? kDq3 : 0;
    return static_cast<std::uint16_t>(dq6_ | dq3 | dq2_);  // DQ7 reads 0 while erasing
}

std::uint16_t CfiAmdPart::AutoselectValue(std::uint32_t word) const {
    switch (word & kAutoselectMask) {
        case kManufacturerAddress: return facts_.manufacturer;
        case kDeviceAddress: return facts_.device;
        case kProtectAddress: return protected_[SectorOf(word)] ? kSectorProtected : kSectorUnprotected;
        default: return 0;
    }
}

std::uint16_t CfiAmdPart::QueryValue(std::uint32_t word) const {
    const std::uint32_t a = word & kQueryMask;
    if (a < kCfiQueryBase || a - kCfiQueryBase >= facts_.query.size()) return 0;
    return facts_.query[a - kCfiQueryBase];
}

std::uint16_t CfiAmdPart::Read(std::uint32_t word) {
    Sync();
    if (Busy()) return Status(word);
    if (view_ == View::Autoselect) return AutoselectValue(word);
    if (view_ == View::Query) return QueryValue(word);
    if (suspended_ && SectorSelected(word)) {
        // Erase-suspended sector: DQ7 high, DQ6 still, DQ2 toggling.
        dq2_ ^= kDq2;
        return static_cast<std::uint16_t>(kDq7 | dq6_ | dq2_);
    }
    return store_.Half(word * 2);
}

void CfiAmdPart::StartProgram(std::uint32_t word, std::uint16_t data) {
    cycle_ = kNone;
    if (suspended_ && SectorSelected(word)) return;  // not allowed in a suspended sector
    const std::uint16_t old = store_.Half(word * 2);
    progWord_ = word;
    progData_ = data;
    op_ = Op::Program;
    if (protected_[SectorOf(word)]) {
        // Status for a moment, then array data as it was.
        progFinal_ = old;
        progFails_ = false;
        end_ = now_ + timing_.protected_program;
        return;
    }
    progFinal_ = static_cast<std::uint16_t>(old & data);  // programming only clears bits
    progFails_ = (data & ~old) != 0;
    end_ = now_ + (progFails_ ? timing_.program_limit : timing_.program);
}

void CfiAmdPart::SelectSector(std::uint32_t word) {
    selected_[SectorOf(word)] = true;
    op_ = Op::EraseWindow;
    end_ = now_ + timing_.erase_window;  // each further sector restarts the time-out
}

void CfiAmdPart::Write(std::uint32_t word, std::uint16_t data) {
    Sync();
    const std::uint8_t command = static_cast<std::uint8_t>(data);
    switch (op_) {
        case Op::Program: return;  // ignored until the program ends
        case Op::ProgramFailed:
            if (command == kReset) op_ = Op::None;  // back to read (or erase-suspend read)
            return;
        case Op::Erase:
            if (command == kEraseSuspend && !chipErase_) {  // only a sector erase suspends
                eraseRemaining_ = end_ - now_;
                op_ = Op::None;
                suspended_ = true;
            }
            return;
        case Op::EraseWindow:
            if (command == kSectorErase) {
                SelectSector(word);
            } else if (command == kEraseSuspend) {
                // Suspending in the time-out ends it: the erase is pending in full.
                eraseRemaining_ = SelectedSectors() * timing_.sector_erase;
                op_ = Op::None;
                suspended_ = true;
            } else {
                // Anything else resets the part to reading array data.
                std::fill(selected_.begin(), selected_.end(), false);
                op_ = Op::None;
            }
            return;
        case Op::None: break;
    }
    if (cycle_ == kGotProgram) {
        StartProgram(word, data);  // the data cycle: full address and all 16 bits
        return;
    }
    CommandCycle(word, command);
}

void CfiAmdPart::CommandCycle(std::uint32_t word, std::uint8_t command) {
    const std::uint32_t a = word & kCommandAddressMask;
    if (view_ == View::Query) {
        if (command == kReset) view_ = queryReturn_;
        return;
    }
    if (view_ == View::Autoselect) {
        if (command == kReset) view_ = View::Array;
        else if (command == kQuery && a == kQueryAddress) {
            view_ = View::Query;
            queryReturn_ = View::Autoselect;
        }
        return;
    }
    if (bypass_) {
        // Only the bypass program and the bypass reset are valid here.
        if (cycle_ == kGotBypassReset) {
            if (command == kBypassResetSecond) bypass_ = false;
            cycle_ = kNone;
        } else if (cycle_ == kNone && command == kProgram) {
            cycle_ = kGotProgram;
        } else if (cycle_ == kNone && command == kAutoselect) {
            cycle_ = kGotBypassReset;
        }
        return;
    }
    switch (cycle_) {
        case kNone:
            if (command == kFirstUnlock && a == kUnlock1) {
                cycle_ = kGotUnlock1;
            } else if (command == kQuery && a == kQueryAddress) {
                view_ = View::Query;
                queryReturn_ = View::Array;
            } else if (command == kSectorErase && suspended_) {
                suspended_ = false;  // erase resume
                op_ = Op::Erase;
                end_ = now_ + eraseRemaining_;
            }
            return;
        case kGotUnlock1: cycle_ = command == kSecondUnlock && a == kUnlock2 ? kGotUnlock2 : kNone; return;
        case kGotUnlock2:
            cycle_ = kNone;
            if (a != kUnlock1) return;
            if (command == kAutoselect) view_ = View::Autoselect;
            else if (command == kProgram) cycle_ = kGotProgram;
            else if (command == kEraseSetup && !suspended_) cycle_ = kGotEraseSetup;
            else if (command == kUnlockBypass && !suspended_) bypass_ = true;
            return;
        case kGotEraseSetup: cycle_ = command == kFirstUnlock && a == kUnlock1 ? kGotEraseUnlock1 : kNone; return;
        case kGotEraseUnlock1:
            cycle_ = command == kSecondUnlock && a == kUnlock2 ? kGotEraseUnlock2 : kNone;
            return;
        case kGotEraseUnlock2:
            cycle_ = kNone;
            if (command == kChipErase && a == kUnlock1) {
                chipErase_ = true;
                op_ = Op::Erase;
                const bool all = std::find(protected_.begin(), protected_.end(), false) == protected_.end();
                end_ = now_ + (all ? timing_.protected_erase : timing_.chip_erase);
            } else if (command == kSectorErase) {
                SelectSector(word);
            }
            return;
        default: cycle_ = kNone; return;
    }
}

}  // namespace sim
