// The debug comms channel from the debugger's side: the EmbeddedICE's comms
// control and comms data registers over scan chain 2. Chain 2 does not
// disturb a running core, so these work while it runs as well as while it
// is halted.
//
// Comms control bit 1 (W) says the target has written a word for the
// debugger; capturing the comms data register hands that word over and
// clears W. Bit 0 (R) says the word the debugger last wrote has not been
// taken by the target yet. Each word moves only when comms control says so:
// nothing is overwritten, nothing is read twice.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace engine {

constexpr int kDccMaxWords = 256;
constexpr std::uint32_t kCommsCtrlR = 0x1;  // a word for the target is waiting
constexpr std::uint32_t kCommsCtrlW = 0x2;  // a word from the target is waiting

// Up to `max` (1..kDccMaxWords) words the target has sent, in its order,
// into `words`; `*count` the number delivered (0 when nothing waits).
// kOk; kErrParam for `max` outside 1..256 or a null pointer; kErrState
// outside a session (attached, stopped or running).
DccResult DccRead(std::uint32_t* words, int max, int* count);

// One word for the target, written only once it has taken the last:
// `*written` 1, or 0 (nothing written) while R is still set. kOk; kErrParam
// for a null pointer; kErrState outside a session.
DccResult DccWrite(std::uint32_t word, int* written);

// A capture of comms data made for another reason (the EmbeddedICE dump)
// while comms control showed W took the target's word: it is kept and
// delivered by the next DccRead, before any word still in the channel (up
// to kDccMaxWords are kept; beyond that the oldest gives way).
void DccKeepCaptured(std::uint32_t word);

void DccResetForTest();

}  // namespace engine
