// Execute stage, coprocessor register transfers. The ARM7TDMI hands an
// MCR/MRC to whichever coprocessor answers it; with no answer (or no
// coprocessor fitted) the instruction takes the undefined trap, as every
// CDP, LDC and STC does on this core.
#include "sim/cpu/arm7tdmi.h"

namespace sim {

void Arm7tdmi::ExecCoprocessorTransfer(const Op& op) {
    const CoprocessorRegister reg{op.rs, op.opcode, op.rn, op.rm, static_cast<std::uint8_t>(op.imm)};
    if (op.load) {
        // MRC: 1S + 1C + 1I. The word crosses the data bus in the C cycle;
        // with r15 as destination only its top four bits reach the flags.
        std::uint32_t value = 0;
        if (!coprocessor_ || !coprocessor_->TransferToCore(reg, &value)) {
            ExecUndefined();
            return;
        }
        PushInternal();
        PushInternal();
        if (op.rd == 15)
            cpsr_ = (cpsr_ & ~psr::kFlagsMask) | (value & psr::kFlagsMask);
        else
            WriteRegister(op.rd, value);
        return;
    }
    // MCR: 1S + 1C. The register is read in the second cycle, so r15 gives
    // the instruction's address + 12, as for a store.
    const std::uint32_t value = ReadOperand(op.rd, R15Value() + InstructionWidth());
    if (!coprocessor_ || !coprocessor_->TransferFromCore(reg, value)) {
        ExecUndefined();
        return;
    }
    PushInternal();
}

}  // namespace sim
