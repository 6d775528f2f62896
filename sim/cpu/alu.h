// The barrel shifter and the ALU of the ARM7TDMI datapath, with the carry
// and overflow each produces.
#pragma once

#include <cstdint>

#include "sim/cpu/decode.h"

namespace sim::alu {

struct Shifted {
    std::uint32_t value;
    bool carry;
};

inline std::uint32_t Ror(std::uint32_t v, unsigned n) {
    n &= 31;
    return n ? (v >> n) | (v << (32 - n)) : v;
}

// Shift by an immediate amount as encoded: LSR/ASR #0 mean #32, ROR #0 is RRX.
inline Shifted ShiftImmediate(std::uint32_t v, std::uint8_t type, unsigned amount, bool carryIn) {
    switch (type) {
        case kLsl:
            if (amount == 0) return {v, carryIn};
            return {v << amount, ((v >> (32 - amount)) & 1) != 0};
        case kLsr:
            if (amount == 0) return {0, (v >> 31) != 0};
            return {v >> amount, ((v >> (amount - 1)) & 1) != 0};
        case kAsr:
            if (amount == 0) {
                const bool sign = (v >> 31) != 0;
                return {sign ? 0xFFFFFFFFu : 0u, sign};
            }
            return {static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> amount), ((v >> (amount - 1)) & 1) != 0};
        default:
            if (amount == 0) return {(carryIn ? 0x80000000u : 0u) | (v >> 1), (v & 1) != 0};  // RRX
            return {Ror(v, amount), ((v >> (amount - 1)) & 1) != 0};
    }
}

// Shift by the bottom byte of a register: 0 leaves value and carry alone,
// 32 and beyond saturate as the shifter does.
inline Shifted ShiftRegister(std::uint32_t v, std::uint8_t type, unsigned amount, bool carryIn) {
    amount &= 0xFF;
    if (amount == 0) return {v, carryIn};
    switch (type) {
        case kLsl:
            if (amount < 32) return {v << amount, ((v >> (32 - amount)) & 1) != 0};
            if (amount == 32) return {0, (v & 1) != 0};
            return {0, false};
        case kLsr:
            if (amount < 32) return {v >> amount, ((v >> (amount - 1)) & 1) != 0};
            if (amount == 32) return {0, (v >> 31) != 0};
            return {0, false};
        case kAsr:
            if (amount < 32)
                return {static_cast<std::uint32_t>(static_cast<std::int32_t>(v) >> amount),
                        ((v >> (amount - 1)) & 1) != 0};
            return {(v >> 31) ? 0xFFFFFFFFu : 0u, (v >> 31) != 0};
        default: {
            const unsigned n = amount & 31;
            if (n == 0) return {v, (v >> 31) != 0};  // ROR by a multiple of 32
            return {Ror(v, n), ((v >> (n - 1)) & 1) != 0};
        }
    }
}

struct Result {
    std::uint32_t value;
    bool carry;
    bool overflow;
};

inline Result Add(std::uint32_t a, std::uint32_t b, bool carryIn) {
    const std::uint64_t wide = std::uint64_t{a} + b + (carryIn ? 1 : 0);
    const auto r = static_cast<std::uint32_t>(wide);
    return {r, (wide >> 32) != 0, (((a ^ r) & (b ^ r)) >> 31) != 0};
}

// a - b - !carryIn; carry is NOT borrow.
inline Result Sub(std::uint32_t a, std::uint32_t b, bool carryIn) { return Add(a, ~b, carryIn); }

// Internal cycles a multiply spends on the multiplier: the ARM7TDMI's
// 8-bit Booth array terminates early when the remaining bits of Rs are all
// zero (or, for signed forms, all ones).
inline unsigned MultiplyCycles(std::uint32_t rs, bool signedForm) {
    for (unsigned m = 1; m < 4; ++m) {
        const std::uint32_t top = rs >> (8 * m);
        const std::uint32_t ones = 0xFFFFFFFFu >> (8 * m);
        if (top == 0 || (signedForm && top == ones)) return m;
    }
    return 4;
}

}  // namespace sim::alu
