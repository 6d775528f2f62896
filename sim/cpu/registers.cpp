// The ARM7TDMI register file: 31 general registers and 6 PSRs, of which a
// mode sees 16 and its own SPSR. FIQ banks r8-r14; the other exception
// modes bank r13 and r14; User and System share one set.
#include "sim/cpu/arm7tdmi.h"

namespace sim {
namespace {

// Index into the r13/r14 banks of the exception modes other than FIQ, or -1
// for the User/System set. Mode encodings the core does not implement use
// the User set (their behaviour is unpredictable on the silicon).
int SpLrBank(std::uint32_t modeBits) {
    switch (modeBits) {
        case 0x13: return 0;  // Supervisor
        case 0x17: return 1;  // Abort
        case 0x1B: return 2;  // Undefined
        case 0x12: return 3;  // IRQ
        default: return -1;
    }
}

constexpr std::uint32_t kFiqBits = static_cast<std::uint32_t>(Mode::Fiq);

}  // namespace

int Arm7tdmi::SpsrIndex(std::uint32_t modeBits) const {
    switch (modeBits) {
        case 0x11: return 0;  // FIQ
        case 0x13: return 1;  // Supervisor
        case 0x17: return 2;  // Abort
        case 0x12: return 3;  // IRQ
        case 0x1B: return 4;  // Undefined
        default: return -1;   // User, System: no SPSR
    }
}

const std::uint32_t* Arm7tdmi::BankedPtr(std::uint32_t modeBits, unsigned r) const {
    return const_cast<Arm7tdmi*>(this)->BankedPtr(modeBits, r);
}

std::uint32_t* Arm7tdmi::BankedPtr(std::uint32_t modeBits, unsigned r) {
    const std::uint32_t current = psr::ModeBits(cpsr_);
    if (r < 8) return &r_[r];
    const bool wantFiq = modeBits == kFiqBits;
    const bool inFiq = current == kFiqBits;
    if (r < 13) {
        if (wantFiq == inFiq) return &r_[r];
        return wantFiq ? &fiqHigh_[r - 8] : &userHigh_[r - 8];
    }
    // r13, r14
    if (wantFiq) return inFiq ? &r_[r] : &fiqHigh_[r - 8];
    const int want = SpLrBank(modeBits);
    if (!inFiq && SpLrBank(current) == want) return &r_[r];
    return want < 0 ? &userHigh_[r - 8] : &bankedSpLr_[want][r - 13];
}

// Moves the current view's banked registers to their store and brings in
// those of newMode. Called before the CPSR's mode bits change.
void Arm7tdmi::SwitchBank(std::uint32_t newMode) {
    const std::uint32_t current = psr::ModeBits(cpsr_);
    if (current == newMode) return;
    const bool fromFiq = current == kFiqBits, toFiq = newMode == kFiqBits;
    if (fromFiq != toFiq) {
        auto& save = fromFiq ? fiqHigh_ : userHigh_;
        auto& load = toFiq ? fiqHigh_ : userHigh_;
        for (unsigned i = 0; i < 5; ++i) {
            save[i] = r_[8 + i];
            r_[8 + i] = load[i];
        }
    }
    auto spLrStore = [&](std::uint32_t mode) -> std::uint32_t* {
        if (mode == kFiqBits) return &fiqHigh_[5];
        const int bank = SpLrBank(mode);
        return bank < 0 ? &userHigh_[5] : bankedSpLr_[bank].data();
    };
    std::uint32_t* save = spLrStore(current);
    std::uint32_t* load = spLrStore(newMode);
    if (save == load) return;
    save[0] = r_[13];
    save[1] = r_[14];
    r_[13] = load[0];
    r_[14] = load[1];
}

void Arm7tdmi::WriteCpsr(std::uint32_t value) {
    SwitchBank(psr::ModeBits(value));
    cpsr_ = value;
}

std::uint32_t Arm7tdmi::Reg(unsigned r) const {
    if (r >= 15) return Pc();
    return r_[r];
}

void Arm7tdmi::SetReg(unsigned r, std::uint32_t value) {
    if (r >= 15) {
        SetPc(value);
        return;
    }
    r_[r] = value;
}

std::uint32_t Arm7tdmi::BankedReg(Mode mode, unsigned r) const {
    if (r >= 15) return Pc();
    return *BankedPtr(static_cast<std::uint32_t>(mode), r);
}

void Arm7tdmi::SetBankedReg(Mode mode, unsigned r, std::uint32_t value) {
    if (r >= 15) {
        SetPc(value);
        return;
    }
    *BankedPtr(static_cast<std::uint32_t>(mode), r) = value;
}

void Arm7tdmi::SetCpsr(std::uint32_t value) {
    const bool stateChanged = psr::Thumb(value) != psr::Thumb(cpsr_);
    const std::uint32_t pc = Pc();
    WriteCpsr(value);
    // A new instruction width invalidates what is in the pipeline; a new
    // mode or interrupt mask is seen by the boundary the core sits on.
    if (stateChanged)
        SetPc(pc);
    else
        Resample();
}

std::uint32_t Arm7tdmi::Spsr(Mode mode) const {
    const int i = SpsrIndex(static_cast<std::uint32_t>(mode));
    return i < 0 ? 0 : spsr_[i];
}

void Arm7tdmi::SetSpsr(Mode mode, std::uint32_t value) {
    const int i = SpsrIndex(static_cast<std::uint32_t>(mode));
    if (i >= 0) spsr_[i] = value;
}

}  // namespace sim
