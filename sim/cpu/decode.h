// Instruction decoding for the ARM7TDMI: an ARM word or a Thumb halfword
// becomes one decoded operation that the ARM executor runs. Thumb
// instructions are expanded into the ARM operation they are defined as,
// plus the few Thumb-only forms (the BL halves, the word-aligned PC base).
#pragma once

#include <cstdint>

namespace sim {

enum class OpClass : std::uint8_t {
    DataProcessing,       // AND ... MVN, every shifter operand form
    Mrs,                  // PSR to register
    Msr,                  // register or immediate to PSR fields
    Multiply,             // MUL, MLA
    MultiplyLong,         // UMULL, UMLAL, SMULL, SMLAL
    Swap,                 // SWP, SWPB
    BranchExchange,       // BX
    SingleTransfer,       // LDR, STR, LDRB, STRB (and the T forms)
    HalfwordTransfer,     // LDRH, STRH, LDRSB, LDRSH
    BlockTransfer,        // LDM, STM
    Branch,               // B, BL (and Thumb B, B<cond>)
    SoftwareInterrupt,    // SWI
    CoprocessorTransfer,  // MCR, MRC: rs = cp#, opcode = opc1, rn = CRn, rm = CRm, imm = opc2, load = MRC
    Undefined,            // undefined encodings, CDP, LDC and STC
    ThumbBlHigh,          // Thumb BL, first half: LR = PC + (offset << 12)
    ThumbBlLow,           // Thumb BL, second half: PC = LR + (offset << 1), LR = next | 1
};

// Shifter types, SHIFT[1:0].
enum : std::uint8_t { kLsl = 0, kLsr = 1, kAsr = 2, kRor = 3 };

// Data-processing opcodes, OPCODE[3:0].
enum : std::uint8_t {
    kAnd,
    kEor,
    kSub,
    kRsb,
    kAdd,
    kAdc,
    kSbc,
    kRsc,
    kTst,
    kTeq,
    kCmp,
    kCmn,
    kOrr,
    kMov,
    kBic,
    kMvn,
};

constexpr std::uint8_t kCondAlways = 0xE;

struct Op {
    OpClass cls = OpClass::Undefined;
    std::uint8_t cond = kCondAlways;
    std::uint8_t opcode = 0;                      // data-processing opcode
    std::uint8_t rd = 0, rn = 0, rs = 0, rm = 0;  // rd/rn are RdHi/RdLo for long multiplies
    std::uint8_t shiftType = kLsl;
    std::uint8_t shiftImm = 0;   // immediate shift amount as encoded (0 means 32 for LSR/ASR, RRX for ROR)
    std::uint8_t fieldMask = 0;  // MSR: bit 0 c, 1 x, 2 s, 3 f
    bool setFlags = false;       // S
    bool immediate = false;      // I: operand 2 / offset is an immediate
    bool regShift = false;       // shift amount from Rs
    bool pre = false;            // P
    bool up = false;             // U
    bool writeback = false;      // W
    bool load = false;           // L
    bool byte = false;           // B (single transfer, SWP)
    bool userBank = false;       // S of LDM/STM, T of LDRT/STRT
    bool accumulate = false;     // A of multiplies
    bool signedMul = false;      // U of long multiplies (1 = signed)
    bool spsr = false;           // R of MRS/MSR
    bool half = false;           // H of halfword transfers
    bool signedLoad = false;     // S of halfword transfers
    bool link = false;           // L of B/BL
    bool pcWordAligned = false;  // Thumb PC-relative forms read PC with bit 1 clear
    bool immCarryOut = false;    // rotated immediate with a non-zero rotation: C = bit 31
    std::uint16_t regList = 0;
    std::uint32_t imm = 0;    // operand 2 immediate, transfer offset, SWI comment
    std::int32_t offset = 0;  // branch displacement in bytes from the r15 value
};

// Decodes one ARM word through the encoding table (most specific row first).
Op DecodeArm(std::uint32_t word);
// Decodes one Thumb halfword into its ARM operation.
Op DecodeThumb(std::uint16_t half);
// The name of the encoding-table row that matched, for diagnostics and tests.
const char* ArmEncodingName(std::uint32_t word);

}  // namespace sim
