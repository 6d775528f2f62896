// The core's coprocessor interface for register transfers (MCR, MRC).
//
// A coprocessor watches the instructions the core executes and takes the
// transfers addressed to it (on the silicon it answers CPA low); the core
// takes the undefined-instruction trap for every coprocessor instruction
// nobody answers. On the ARM7TDMI the only coprocessor inside the macrocell
// is the EmbeddedICE's debug comms channel, coprocessor 14.
#pragma once

#include <cstdint>

namespace sim {

// The fields of an MCR/MRC: cond 1110 opc1 L CRn Rd cp# opc2 1 CRm.
struct CoprocessorRegister {
    std::uint8_t cp = 0;    // coprocessor number
    std::uint8_t opc1 = 0;  // coprocessor operation, bits 23:21
    std::uint8_t crn = 0;   // coprocessor register
    std::uint8_t crm = 0;   // coprocessor operand register
    std::uint8_t opc2 = 0;  // coprocessor information, bits 7:5
};

class Coprocessor {
public:
    virtual ~Coprocessor() = default;
    // MRC: true when the coprocessor takes the transfer, with the word it
    // drives onto the data bus.
    virtual bool TransferToCore(const CoprocessorRegister& reg, std::uint32_t* value) = 0;
    // MCR: true when the coprocessor takes the transfer and the word.
    virtual bool TransferFromCore(const CoprocessorRegister& reg, std::uint32_t value) = 0;
};

}  // namespace sim
