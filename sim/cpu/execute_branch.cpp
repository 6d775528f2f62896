// Execute stage, branches: B, BL, BX and the two halves of Thumb BL. Each
// is 2S + 1N: the prefetch (its word dropped), then the refill at the target.
#include "sim/cpu/arm7tdmi.h"

namespace sim {

void Arm7tdmi::ExecBranch(const Op& op) {
    if (op.link) WriteRegister(14, Current().addr + InstructionWidth());
    Fin().writesPc = true;
    Fin().newPc = R15Value() + static_cast<std::uint32_t>(op.offset);
}

void Arm7tdmi::ExecBranchExchange(const Op& op) {
    const std::uint32_t target = ReadOperand(op.rm, R15Value());
    // Bit 0 selects the state; only bit 0 is cleared, so an ARM target with
    // bit 1 set keeps it in the PC (the word fetches ignore it).
    Fin().thumbAfter = (target & 1) ? 1 : 0;
    Fin().writesPc = true;
    Fin().newPc = target;
}

// First half: the upper part of the offset, relative to r15, parked in LR. 1S.
void Arm7tdmi::ExecThumbBlHigh(const Op& op) { WriteRegister(14, R15Value() + static_cast<std::uint32_t>(op.offset)); }

// Second half: branch to LR + the lower offset; LR becomes the return
// address with bit 0 set (Thumb).
void Arm7tdmi::ExecThumbBlLow(const Op& op) {
    const std::uint32_t target = r_[14] + static_cast<std::uint32_t>(op.offset);
    WriteRegister(14, (Current().addr + 2) | 1);
    Fin().writesPc = true;
    Fin().newPc = target;
}

}  // namespace sim
