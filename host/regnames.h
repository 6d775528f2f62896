// Register names the host uses, and the two register commands built on them:
// 65 writes one register by name, 66 reads a bank by keyword or a list of
// names. Both sit on the engine's session-checked register access and its
// snapshot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "arm7jtag/arm7jtag.h"
#include "engine/result_codes.h"

namespace host {

struct RegRow {
    const char* name;     // lower case; null in the end row
    std::uint32_t mode;   // 0 the mode in force, else an ARM mode number
    std::uint32_t index;  // 0..15 r0..r15, 16 CPSR, 17 SPSR
};

constexpr int kRegTableRows = 61;
extern const RegRow g_regTable[kRegTableRows + 1];

// Longest name text read from a command (a 64-byte field, terminator
// included; an unterminated field ends at its last byte).
constexpr std::size_t kRegNameField = JTAG_REGNAME_SLOT;
constexpr int kMaxRegNames = JTAG_MAX_REG_NAMES;
constexpr int kMaxRegWords = 18;

// The row a name text names: leading and trailing white space ignored,
// letter case ignored. Null when no row matches.
const RegRow* FindRegByName(const char* text, std::size_t fieldSize = kRegNameField);

// 0; -1 name not in the table; -16 write refused (not halted). The PC names
// only set the snapshot PC, in any session state.
engine::RegResult SetRegByName(const char* text, std::uint32_t value, std::size_t fieldSize = kRegNameField);

// Outcome of a command 66 read: the words read, or the engine code of the
// first failing read (-1 also for an unknown keyword, a name not in the
// table, or too many names).
struct [[nodiscard]] RegReadResult {
    engine::RegResult code = engine::RegResult::kOk;
    int count = 0;
    std::uint32_t words[kMaxRegWords] = {};
};

// Bank form: keyword compared without case, not trimmed.
RegReadResult ReadRegBank(const char* keyword, std::size_t fieldSize = kRegNameField);
// List form: `count` names, each in a 64-byte slot starting at `names`.
RegReadResult ReadRegList(const char* names, std::int32_t count);

}  // namespace host
